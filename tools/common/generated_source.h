#pragma once
// What the table generators share: float literals that read back exactly,
// initializer lists and writing the generated file.
#include <cstdio>
#include <string>
#include <vector>

namespace norva::gen {

// The nearest float, printed with nine significant digits (which read back
// exactly), with an 'f' suffix.
inline std::string float_literal(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", (double) (float) v);
    std::string s = buf;
    if (s.find_first_of(".en") == std::string::npos)
        s += ".0";
    return s + "f";
}

// Appends `opening` (ending with its brace), then the items `per_line` to a
// line, indented and each followed by a comma, then the closing brace.
inline void append_list(std::string& out, const std::string& opening, const std::vector<std::string>& items,
                        int per_line)
{
    out += opening;
    out += "\n";
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i % (size_t) per_line == 0)
            out += "    ";
        out += items[i];
        out += ",";
        out += (i % (size_t) per_line == (size_t) per_line - 1 || i + 1 == items.size()) ? "\n" : " ";
    }
    out += "}";
}

// Writes text to path; returns main's exit code (0, or 1 after a message).
inline int write_file(const char* path, const std::string& text)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
    {
        std::perror(path);
        return 1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}

} // namespace norva::gen
