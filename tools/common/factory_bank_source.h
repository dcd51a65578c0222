#pragma once
// The factory bank's human-readable source (resources/factory_bank/factory_bank.txt):
// parsed into 200 patches, turned into the plain bank image the program embeds
// (resources/generated/factory_bank.cpp), and edited value by value. Shared by
// the bank generator (tools/factory_bank) and the loudness tool
// (tools/factory_loudness), which writes levels into the source and regenerates
// the image in the same run. The format is described at the top of the source.
// A fault in the source ends the tool with status 2 and a message naming the line.
#include "patch/bank_file.h"
#include "patch/catalogue.h"
#include "patch/default_patch.h"
#include "patch/patch_record.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace norva::gen::bank_source
{

[[noreturn]] inline void fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "%s: %s\n", where.c_str(), what.c_str());
    std::exit(2);
}

inline std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The source is UTF-8; patch names are Latin-1.
inline std::string utf8_to_latin1(const std::string& s, const std::string& where)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
    {
        unsigned char c = (unsigned char) s[i];
        if (c < 0x80)
            out += (char) c;
        else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() && ((unsigned char) s[i + 1] & 0xC0) == 0x80)
            out += (char) (((c & 0x03) << 6) | ((unsigned char) s[++i] & 0x3F));
        else
            fail(where, "name has a character outside Latin-1");
    }
    return out;
}

struct module_ref_t
{
    int section = -1, slot = -1;
};

inline module_ref_t find_module(const std::string& name)
{
    for (int t = 0; t < METAPATCH_GENERAL_TYPE_COUNT; ++t)
        if (name == metapatch_general_types[t].id)
            return { METAPATCH_SECTION_GENERAL, t };
    struct prefix_t
    {
        const char* prefix;
        int section;
    };
    for (auto [prefix, section] : { prefix_t{ "osc", METAPATCH_SECTION_OSC }, prefix_t{ "fx", METAPATCH_SECTION_FX },
                                    prefix_t{ "mod", METAPATCH_SECTION_MOD }, prefix_t{ "map", METAPATCH_SECTION_MAPPINGS } })
    {
        size_t n = std::strlen(prefix);
        if (name.compare(0, n, prefix) != 0 || name.size() == n)
            continue;
        char* end = nullptr;
        long k = std::strtol(name.c_str() + n, &end, 10);
        if (*end == 0 && k >= 1 && k <= metapatch_section_slots[section])
            return { section, (int) k - 1 };
    }
    return {};
}

inline int parse_value(const metapatch_param_t& p, const std::string& text, const std::string& where)
{
    const metapatch_value_type_t* vt = p.value_type;
    if (vt && vt->kind == METAPATCH_KIND_LIST)
        for (uint64_t e = 0; e < vt->entry_count; ++e)
            if (text == vt->entries[e].id)
                return (int) e;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0)
        fail(where, "'" + text + "' is neither a number nor an entry of " + (vt ? vt->id : "?"));
    if (v < 0 || v > 127)
        fail(where, "value out of 0..127");
    if (vt && vt->kind == METAPATCH_KIND_LIST && (uint64_t) v >= vt->entry_count)
        fail(where, "list value out of range");
    return (int) v;
}

struct source_t
{
    metapatch_patch_t patches[METAPATCH_BANK_SIZE];
    bool listed[METAPATCH_BANK_SIZE] = {};
};

// A listed patch starts from the catalogue defaults: every oscillator, effect
// and modulator slot empty, every mapping free.
inline void start_patch(metapatch_patch_t& p, const std::string& name)
{
    std::memset(&p, 0, sizeof(p));
    metapatch_init_defaults(&p);
    std::memcpy(p.name(), name.data(), name.size());
}

inline void set_type(metapatch_patch_t& p, module_ref_t m, const std::string& type_id, const std::string& where)
{
    if (!metapatch_section_is_typed((uint8_t) m.section))
        fail(where, "only oscillator, effect and modulator slots take a type");
    const metapatch_section_t& section = metapatch_sections[m.section];
    uint8_t* slot = p.slot(m.section, m.slot);
    for (int t = 0; t < section.type_count; ++t)
    {
        const metapatch_module_type_t& type = section.types[t];
        if (type_id != type.id)
            continue;
        std::memset(slot, 0, metapatch_section_stride[m.section]);
        slot[0] = (uint8_t) t;
        for (uint64_t k = 1; k < type.param_count; ++k)
            slot[k] = type.params[k].default_value;
        return;
    }
    fail(where, "unknown type '" + type_id + "' in section " + section.id);
}

inline void set_param(metapatch_patch_t& p, module_ref_t m, const std::string& param_id, const std::string& value,
               const std::string& where)
{
    const metapatch_module_type_t* type = metapatch_slot_type(p, m.section, m.slot);
    if (!type)
        fail(where, "slot has no type");
    for (uint64_t k = metapatch_section_is_typed((uint8_t) m.section) ? 1 : 0; k < type->param_count; ++k)
        if (param_id == type->params[k].id)
        {
            p.slot(m.section, m.slot)[k] = (uint8_t) parse_value(type->params[k], value, where);
            return;
        }
    fail(where, "type '" + std::string(type->id) + "' has no parameter '" + param_id + "'");
}

inline void parse_source(const std::string& path, source_t& src)
{
    std::ifstream in(path);
    if (!in)
        fail(path, "cannot read");
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
        metapatch_make_empty_patch(&src.patches[s]);

    std::string line;
    int number = 0;
    int current = -1;
    while (std::getline(in, line))
    {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        // A comment runs from a '#' outside quotes to the end of the line.
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i)
        {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == '#' && !quoted)
            {
                line.resize(i);
                break;
            }
        }
        line = trim(line);
        if (line.empty())
            continue;

        if (line.compare(0, 6, "patch ") == 0)
        {
            if (current >= 0)
                fail(where, "'patch' before 'end'");
            std::istringstream words(line.substr(6));
            int slot = -1;
            words >> slot;
            std::string rest;
            std::getline(words, rest);
            rest = trim(rest);
            if (slot < 0 || slot >= METAPATCH_BANK_SIZE || rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
                fail(where, "expected: patch <slot 0-199> \"<name>\"");
            if (src.listed[slot])
                fail(where, "slot listed twice");
            std::string name = utf8_to_latin1(rest.substr(1, rest.size() - 2), where);
            if (name.empty() || name.size() > 15)
                fail(where, "a name has 1 to 15 characters");
            src.listed[slot] = true;
            start_patch(src.patches[slot], name);
            current = slot;
            continue;
        }
        if (line == "end")
        {
            if (current < 0)
                fail(where, "'end' without 'patch'");
            if (metapatch_is_empty_layout(&src.patches[current]))
                fail(where, "patch has the empty layout and would be replaced when the bank loads");
            current = -1;
            continue;
        }
        if (current < 0)
            fail(where, "setting outside a patch");
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            fail(where, "expected <module> = <type> or <module>.<parameter> = <value>");
        std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
        size_t dot = key.find('.');
        module_ref_t m = find_module(dot == std::string::npos ? key : key.substr(0, dot));
        if (m.section < 0)
            fail(where, "unknown module '" + key + "'");
        if (dot == std::string::npos)
            set_type(src.patches[current], m, value, where);
        else
            set_param(src.patches[current], m, key.substr(dot + 1), value, where);
    }
    if (current >= 0)
        fail(path, "missing 'end'");
}

// Record body with every parameter at its default stored as 0x80.
inline void encode_body(const metapatch_patch_t& p, uint8_t* body)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(p, record);
    std::memcpy(body, record + METAPATCH_RECORD_HEADER_SIZE, METAPATCH_RECORD_BODY_SIZE);
    uint8_t* modules = body + METAPATCH_RECORD_NAME_SIZE;
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            const metapatch_module_type_t* type = metapatch_slot_type(p, c, s);
            if (!type)
                continue;
            const size_t at = metapatch_section_offset[c] + (size_t) s * metapatch_section_stride[c];
            const bool typed = metapatch_section_is_typed((uint8_t) c);
            // 0x80 in a type byte reads as type 0 (none).
            if (typed && p.bytes[at] == 0)
                modules[at] = METAPATCH_RECORD_NO_VALUE;
            for (uint64_t k = typed ? 1 : 0; k < type->param_count && k < metapatch_section_stride[c]; ++k)
                if (p.bytes[at + k] == type->params[k].default_value)
                    modules[at + k] = METAPATCH_RECORD_NO_VALUE;
        }
}

inline bool same_patch(const metapatch_patch_t& a, const metapatch_patch_t& b)
{
    return std::memcmp(a.bytes, b.bytes, METAPATCH_MODULE_BYTES) == 0 && std::strncmp(a.name(), b.name(), 17) == 0;
}

inline std::string image_source(const source_t& src, const std::vector<uint8_t>& image)
{
    std::ostringstream out;
    out << "// Generated by tools/factory_bank from resources/factory_bank/factory_bank.txt. Do not edit.\n"
           "// Plain \"B\" bank: 'B', version 1, then 200 record bodies of 977 bytes.\n"
           "#include \"patch/factory_bank.h\"\n\n"
           "const uint8_t metapatch_factory_bank[METAPATCH_FACTORY_BANK_SIZE] = {\n"
           "    66, 1,\n";
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
    {
        out << "    // " << s << ": ";
        for (const char* c = src.patches[s].name(); *c; ++c)
            out << ((unsigned char) *c >= 0x20 && (unsigned char) *c < 0x7F ? *c : '?');
        out << "\n";
        const uint8_t* body = image.data() + 2 + (size_t) s * METAPATCH_RECORD_BODY_SIZE;
        for (size_t j = 0; j < METAPATCH_RECORD_BODY_SIZE; ++j)
        {
            out << (j % 40 == 0 ? "    " : "") << (int) body[j] << ",";
            if (j % 40 == 39 || j + 1 == METAPATCH_RECORD_BODY_SIZE)
                out << "\n";
        }
    }
    out << "};\n";
    return out.str();
}


// The image of the parsed source, every body read back and compared with the
// patch it came from.
inline std::vector<uint8_t> build_image(const source_t& src, const std::string& source_path)
{
    std::vector<uint8_t> image = { METAPATCH_BANK_PLAIN, METAPATCH_BANK_VERSION };
    image.resize(METAPATCH_PLAIN_BANK_BYTES);
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
        encode_body(src.patches[s], image.data() + 2 + (size_t) s * METAPATCH_RECORD_BODY_SIZE);
    static metapatch_patch_t back[METAPATCH_BANK_SIZE];
    if (metapatch_read_bank(back, image.data(), image.size()) != METAPATCH_BANK_SIZE)
        fail(source_path, "the image does not read as 200 patches");
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
        if (!same_patch(back[s], src.patches[s]))
            fail(source_path, "slot " + std::to_string(s) + " does not survive the record round trip");
    return image;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The generated source of the image of `source_path`.
inline std::string generated_image_source(const std::string& source_path, int* listed = nullptr)
{
    static source_t src;
    src = source_t{};
    parse_source(source_path, src);
    if (listed != nullptr)
    {
        *listed = 0;
        for (bool b : src.listed)
            *listed += b;
    }
    return image_source(src, build_image(src, source_path));
}

// Writes `output_path` from `source_path`; false when it cannot be written.
inline bool write_generated_image(const std::string& source_path, const std::string& output_path, int* listed = nullptr)
{
    const std::string text = generated_image_source(source_path, listed);
    std::ofstream out(output_path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return (bool) out;
}

// A parameter named as in the source ("fx2.gain", "mix_main.osc1", "general.volume")
// in a patch whose module slot holds a type: the byte's index in the patch and
// the parameter. `param` is null when the module or the parameter is unknown.
struct param_ref_t
{
    size_t byte = 0;
    const metapatch_param_t* param = nullptr;
};

inline param_ref_t find_param(const metapatch_patch_t& p, const std::string& key)
{
    const size_t dot = key.find('.');
    if (dot == std::string::npos)
        return {};
    const module_ref_t m = find_module(key.substr(0, dot));
    if (m.section < 0)
        return {};
    const metapatch_module_type_t* type = metapatch_slot_type(p, m.section, m.slot);
    if (type == nullptr)
        return {};
    const std::string id = key.substr(dot + 1);
    for (uint64_t k = metapatch_section_is_typed((uint8_t) m.section) ? 1 : 0; k < type->param_count; ++k)
        if (id == type->params[k].id)
            return { metapatch_section_offset[m.section] + (size_t) m.slot * metapatch_section_stride[m.section] + k,
                     &type->params[k] };
    return {};
}

// Sets `key = value` in the block of patch `slot` of the source's lines: the
// line that sets the key keeps its place, indentation and comment; a key not
// set yet gets a new line, general.volume right after the "patch" line (where
// the loudness tool has always written it), any other key just before "end"
// (after the line that sets its module's type). False when the slot has no block.
inline bool set_source_value(std::vector<std::string>& lines, int slot, const std::string& key,
                             const std::string& value)
{
    const std::string opening = "patch " + std::to_string(slot) + " ";
    size_t begin = lines.size();
    for (size_t i = 0; i < lines.size() && begin == lines.size(); ++i)
        if (lines[i].compare(0, opening.size(), opening) == 0)
            begin = i;
    if (begin == lines.size())
        return false;
    size_t end = begin + 1;
    while (end < lines.size() && trim(lines[end].substr(0, lines[end].find('#'))) != "end")
        ++end;
    if (end == lines.size())
        return false;
    for (size_t i = begin + 1; i < end; ++i)
    {
        const std::string& line = lines[i];
        const size_t hash = line.find('#'), eq = line.find('=');
        if (eq == std::string::npos || eq > hash || trim(line.substr(0, eq)) != key)
            continue;
        size_t valueEnd = hash == std::string::npos ? line.size() : hash;
        const std::string after = line.substr(valueEnd);
        std::string head = line.substr(0, eq + 1) + " " + value;
        if (!after.empty())
        {
            // Keep the comment where it stood, one space away at least.
            const size_t width = valueEnd;
            while (head.size() + 1 < width)
                head += ' ';
            head += ' ';
        }
        lines[i] = head + after;
        return true;
    }
    const std::string line = "    " + key + " = " + value;
    lines.insert(lines.begin() + (long) (key == "general.volume" ? begin + 1 : end), line);
    return true;
}

// Removes the line that sets `key` in the block of patch `slot` (the key then
// takes its catalogue default).
inline void remove_source_value(std::vector<std::string>& lines, int slot, const std::string& key)
{
    const std::string opening = "patch " + std::to_string(slot) + " ";
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string code = trim(lines[i].substr(0, lines[i].find('#')));
        if (lines[i].compare(0, opening.size(), opening) == 0)
            inside = true;
        else if (inside && code == "end")
            return;
        else if (inside && code.find('=') != std::string::npos && trim(code.substr(0, code.find('='))) == key)
        {
            lines.erase(lines.begin() + (long) i);
            return;
        }
    }
}

inline std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline bool write_lines(const std::string& path, const std::vector<std::string>& lines)
{
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    out.close();
    return (bool) out;
}

} // namespace norva::gen::bank_source
