#pragma once
// The audio path of the patch as a small block diagram: oscillators, the main
// and aux mixers, five effects on their buses, pan, reverb and output. Lines
// brighten with the live level of each connection; a click focuses a block's
// module, a press held for 200 ms listens to its monitor point until release.
#include "ui/components/NOEParamComponent.h"

#include <array>
#include <cstdint>
#include <memory>

class NOESignalComponent : public juce::Component
{
public:
    class ModuleComponent : public juce::Component
    {
    public:
        ModuleComponent(NOEEditor& editor, metapatch_module_coords_t coords, int monitorPoint);

        void setTexts(const juce::String& name, const juce::String& help);
        // The press lasted long enough: listen.
        void longPress();

        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseDown(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;
        void paint(juce::Graphics&) override;

        static constexpr int longPressMs = 200;

        NOEEditor& editor;
        NOETimer pressTimer;
        juce::String title, name, help;
        const metapatch_module_coords_t coords;
        const int monitorPoint;
        bool active = false, selected = false, monitored = false;
    };

    class BackgroundComponent : public juce::Component
    {
    public:
        explicit BackgroundComponent(NOESignalComponent& owner);
        void paint(juce::Graphics&) override;
        void resized() override;
        void parentSizeChanged() override;
        NOESignalComponent& owner;
    };

    explicit NOESignalComponent(NOEEditor& editor);

    void setMonitorPoint(int point);
    // Outlines the block of the selected module (mixer and output blocks included).
    void setSelectedModule(metapatch_module_coords_t coords);
    // Recomputes the four repaint regions from the blocks' bounds.
    void updateRepaintRegions();
    // The colour of a connection at signal level `index` (non-finite levels draw dim).
    juce::Colour levelColour(int index) const;

    void resized() override;
    void paint(juce::Graphics&) override {}

    // The blocks in monitor order: oscillators, effects, main, aux, reverb, pan, output.
    std::array<ModuleComponent*, 13> allBlocks();

    NOEEditor& editor;
    std::array<std::unique_ptr<ModuleComponent>, 3> oscillators;
    std::array<std::unique_ptr<ModuleComponent>, 5> effects;
    BackgroundComponent background;
    ModuleComponent mainMix, auxMix, reverb, pan, output;
    std::array<juce::Rectangle<int>, 4> repaintRegions;
    std::array<float, 27> signalLevels{};
    std::array<uint8_t, 5> effectRouting{}; // 0 both buses, 1 main, 2 aux, 3 none
    bool liveLevels = false;

private:
    template <typename Wanted>
    void setBlockFlag(bool ModuleComponent::*flag, Wanted&& wanted);
};
