#include "ui/editor/NOEAboutDialog.h"

#include "NorvaEditorResources.h"
#include "ui/components/NOEColours.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/markup/RichTextDisplay.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

juce::String noeFileAddress(const juce::File& file)
{
    juce::String address = "file://";
    const auto utf8 = file.getFullPathName().toUTF8();
    for (auto* p = utf8.getAddress(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '~' || byte == '/')
            address << (char) byte;
        else
            address << "%" << juce::String::toHexString((int) byte).paddedLeft('0', 2).toUpperCase();
    }
    return address;
}

juce::String noeAboutMarkdown(const juce::File& manual)
{
    juce::String text = "Version 1.2.2\n\n";
    // Agrees with the licence of the built program: most of the toolkit it is
    // built from is GPL-3, so the whole program is passed on under the GPL-3.
    text << "Copyright " << juce::String::charToString(0xA9)
         << " 2026 Norva. Norva V is passed on under the GNU General Public License version 3 (GPL-3), "
            "without warranty.\n\n";
    if (manual != juce::File())
        text << "User manual: [" << manual.getFileName() << "](" << noeFileAddress(manual) << ")\n\n";
    text << "The acknowledgements and licenses of the third-party code used in this software can be found in the "
            "user manual.";
    return text;
}

juce::String noeComputerNameFromHostName(const juce::String& hostName)
{
    const int at = hostName.lastIndexOfIgnoreCase(".local");
    return at < 0 ? hostName : hostName.substring(0, at);
}

juce::String noeHardwareModel(const juce::File& productNameFile)
{
    juce::MemoryBlock data;
    // A few bytes suffice; the bound keeps a strange file from being read whole.
    juce::FileInputStream in(productNameFile);
    if (!in.openedOk())
        return "Unknown";
    in.readIntoMemoryBlock(data, 256);
    const juce::String model = data.toString().upToFirstOccurrenceOf("\n", false, false).trim();
    return model.isEmpty() ? juce::String("Unknown") : model;
}

juce::String noeDiagnosticsText(const juce::PropertySet& settings, const juce::String& computerName,
                                const juce::String& cpuModel, const juce::String& hardwareModel)
{
    juce::String text = "Norva V 1.2.2 diagnostics\n---\n\n";
    text << settings.createXml("settings")->toString() << "\n\n";
    text << computerName << "\n" << cpuModel << "\n" << hardwareModel << "\n";
    return text;
}

void noeCopyDiagnosticsToClipboard(const juce::PropertySet& settings)
{
    juce::SystemClipboard::copyTextToClipboard(
        noeDiagnosticsText(settings, noeComputerNameFromHostName(juce::SystemStats::getComputerName()),
                           juce::SystemStats::getCpuModel(), noeHardwareModel()));
}

// A drawing from its SVG, black replaced by `colour`.
static std::unique_ptr<juce::Drawable> drawing(const char* svg, int size, int width, int height, juce::Colour colour)
{
    auto d = juce::Drawable::createFromImageData(svg, (size_t) size);
    if (d == nullptr)
        d = std::make_unique<juce::DrawableComposite>();
    d->setSize(width, height);
    d->replaceColour(juce::Colours::black, colour);
    return d;
}

namespace
{
// The about dialog's result when its manual address was clicked.
constexpr int openManualResult = 3;

// The about text; a click on the manual's address closes the dialog, which
// then opens the manual as the manual command does; every other link does
// nothing (no browser is started through a shell).
struct AboutText : RichTextDisplay, RichTextDisplay::LinkHandler
{
    explicit AboutText(const juce::File& m) : manual(m) { linkHandler = this; }
    bool handleLink(const juce::String& target) override
    {
        if (manual != juce::File() && target == noeFileAddress(manual))
            if (auto* window = findParentComponentOfClass<NOEAlertWindow>())
                window->exitModalState(openManualResult);
        return true;
    }
    juce::File manual;
};
} // namespace

void noeShowAboutDialog(NOECommandHost& host, const juce::PropertySet& settings, const juce::File& manual,
                        std::function<bool(const juce::String&)> open)
{
    juce::Component& editor = host.getEditorComponent();
    auto* window = new NOEAlertWindow({}, {}, &editor);
    const juce::Colour text = editor.findColour(textColourId);

    auto logo = drawing(NorvaEditorResources::norvavlogo_svg, NorvaEditorResources::norvavlogo_svgSize, 71, 24, text);
    auto* logoPtr = logo.get();
    window->addCustomComponent(logo.release());

    const juce::Colour markColour = text.withAlpha((uint8_t) juce::jmin(255, juce::roundToInt(text.getAlpha() * 0.75)));
    auto mark = drawing(NorvaEditorResources::norvawordmark_svg, NorvaEditorResources::norvawordmark_svgSize, 306, 24,
                        markColour);
    auto* markPtr = mark.get();
    window->addChildItem(mark.release());

    auto* about = new AboutText(manual);
    about->backgroundColour = editor.findColour(backgroundColourId);
    about->setMarkupString(about->markupString);
    about->setSize(400, 220);
    window->addCustomComponent(about);
    about->setMarkdownString(noeAboutMarkdown(manual));

    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Copy Diagnostics Info", 2);

    const auto logoArea = logoPtr->getBounds().withSize(71, 24);
    logoPtr->setTransformToFit(logoArea.toFloat(), juce::RectanglePlacement::fillDestination);
    markPtr->setTransformToFit(logoArea.withSize(200, 24).toFloat(), juce::RectanglePlacement::centred);
    markPtr->setTopLeftPosition(logoArea.getX() + 370, logoArea.getY() - 30);

    // The settings are the editor's and outlive the dialog.
    noeShowModalAboveOverlay(host.getOverlay(), window,
                             [&settings, &host, manual, open = std::move(open),
                              safe = juce::Component::SafePointer<juce::Component>(&editor)](NOEAlertWindow&,
                                                                                             int result)
                             {
                                 if (result == 2)
                                     noeCopyDiagnosticsToClipboard(settings);
                                 if (result != openManualResult)
                                     return;
                                 // Once the dialog and its overlay are gone: the same
                                 // answer as the manual command, its alert included.
                                 juce::MessageManager::callAsync(
                                     [&host, manual, open, safe]
                                     {
                                         if (safe != nullptr)
                                             noeShowManual(host, open, manual);
                                     });
                             });
}

bool noeOpenWithoutShell(const juce::String& target)
{
    if (target.isEmpty())
        return false;
    const std::string argument = target.toStdString();
    // The grandchild reports a failed exec (no opener on the path, say)
    // through a pipe that a successful exec closes unwritten.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0)
    {
        // A grandchild runs the opener, so nothing is left to reap.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
        {
            // The opener (and the browsers it tries) must not write on the
            // program's terminal nor read from it.
            const int nothing = open("/dev/null", O_RDWR);
            if (nothing >= 0)
            {
                dup2(nothing, STDIN_FILENO);
                dup2(nothing, STDOUT_FILENO);
                dup2(nothing, STDERR_FILENO);
                if (nothing > STDERR_FILENO)
                    close(nothing);
            }
            const char* const argv[] = { "xdg-open", argument.c_str(), nullptr };
            execvp(argv[0], const_cast<char* const*>(argv));
            const int error = errno;
            [[maybe_unused]] const auto written = write(report[1], &error, sizeof error);
            _exit(127);
        }
        if (grandchild < 0)
        {
            const int error = errno;
            [[maybe_unused]] const auto written = write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // End of file (every write end closed, the opener's by its exec) means it started.
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR)
    {
    }
    close(report[0]);
    return got == 0;
}

juce::File noeManualFile(const juce::File& executable)
{
    return executable.getParentDirectory().getChildFile("resources").getChildFile(noeManualFileName);
}

juce::String noeManualTarget(bool standalone, const juce::File& executable)
{
    const juce::File manual = noeManualFile(executable);
    if (standalone && manual.existsAsFile())
        return manual.getFullPathName();
    return {};
}

juce::File noeInstalledManual()
{
    const juce::String target = noeManualTarget(juce::JUCEApplicationBase::isStandaloneApp(),
                                                juce::File::getSpecialLocation(juce::File::currentExecutableFile));
    return target.isEmpty() ? juce::File() : juce::File(target);
}

bool noeOpenManual(const std::function<bool(const juce::String&)>& open)
{
    const juce::File manual = noeInstalledManual();
    return manual != juce::File() && open(manual.getFullPathName());
}

void noeShowManualPathAlert(NOECommandHost& host, const juce::String& message, const juce::String& path)
{
    auto* window = new NOEAlertWindow("Unable to open the manual", message, &host.getEditorComponent());
    // Selectable and copyable, never edited; as wide as the path (the window
    // grows with it, up to its limit), so that it shows whole.
    auto* field = new juce::TextEditor("User manual"); // the name is shown as its label
    field->setText(path, false);
    field->setReadOnly(true);
    field->setCaretVisible(true);
    field->setSelectAllWhenFocused(true);
    const juce::Font font = field->getFont();
    field->setSize(juce::jlimit(300, 900, juce::roundToInt(font.getStringWidthFloat(path)) + 24),
                   juce::roundToInt(font.getHeight()) + 12);
    window->addCustomComponent(field);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Copy Path", 2);
    noeShowModalAboveOverlay(host.getOverlay(), window,
                             [path](NOEAlertWindow&, int result)
                             {
                                 if (result == 2)
                                     juce::SystemClipboard::copyTextToClipboard(path);
                             });
}

bool noeShowManual(NOECommandHost& host, const std::function<bool(const juce::String&)>& open,
                   const juce::File& manual)
{
    const juce::File executable = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    if (manual == juce::File())
    {
        // Nothing else would tell the user that the click did nothing.
        noeShowManualPathAlert(host, "The user manual is not installed. It belongs here:",
                               noeManualFile(executable).getFullPathName());
        return false;
    }
    if (open(manual.getFullPathName()))
        return true;
    noeShowManualPathAlert(host, "No program could be started to show the user manual. You can open it yourself:",
                           manual.getFullPathName());
    return false;
}
