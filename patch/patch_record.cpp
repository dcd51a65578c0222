#include "patch/patch_record.h"

#include "patch/catalogue.h"
#include "patch/lzss.h"

#include <cstring>

static bool is_list(const metapatch_value_type_t* vt)
{
    return vt && vt->kind == METAPATCH_KIND_LIST;
}

static int parameter_bytes(const metapatch_module_type_t* type, int stride)
{
    if (!type)
        return 0;
    return type->param_count < (uint64_t) stride ? (int) type->param_count : stride;
}

void metapatch_write_record(const metapatch_patch_t& patch, uint8_t* out)
{
    out[0] = METAPATCH_RECORD_MAGIC;
    out[1] = METAPATCH_RECORD_VERSION;
    std::memset(out + 2, 0, METAPATCH_RECORD_NAME_SIZE);
    const char* name = patch.name();
    for (size_t k = 0; k < METAPATCH_NAME_SIZE - 1 && name[k]; ++k)
        out[2 + k] = (uint8_t) name[k];

    uint8_t* body = out + METAPATCH_RECORD_HEADER_SIZE + METAPATCH_RECORD_NAME_SIZE;
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t* section = &metapatch_sections[c];
        const int stride = metapatch_section_stride[c];
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            const size_t at = metapatch_section_offset[c] + (size_t) s * stride;
            const metapatch_module_type_t* type = metapatch_module_type(patch.bytes + metapatch_section_offset[c], section, s);
            const int n = parameter_bytes(type, stride);
            for (int k = 0; k < n; ++k)
            {
                const metapatch_value_type_t* vt = type->params[k].value_type;
                const uint8_t v = patch.bytes[at + k];
                body[at + k] = is_list(vt) ? metapatch_list_encode(vt, v) : v;
            }
            for (int k = n; k < stride; ++k)
                body[at + k] = METAPATCH_RECORD_NO_VALUE;
        }
    }
    std::memset(out + METAPATCH_RECORD_SIZE - METAPATCH_RECORD_TRAILER_SIZE, METAPATCH_RECORD_NO_VALUE,
                METAPATCH_RECORD_TRAILER_SIZE);
}

// A stored byte of parameter p: 0x80 and above mean the default; a list code
// maps back to its entry, and a code the list does not know also reads as
// the default (a byte with bit 7 set would be taken for a modulation slot).
static uint8_t read_param(const metapatch_param_t& p, uint8_t stored)
{
    if (stored >= METAPATCH_RECORD_NO_VALUE)
        return p.default_value;
    const metapatch_value_type_t* vt = p.value_type;
    if (!is_list(vt))
        return stored;
    const uint8_t v = metapatch_list_decode(vt, stored);
    if (v == METAPATCH_NO_ENTRY || v >= vt->entry_count)
        return p.default_value;
    return v;
}

size_t metapatch_read_record(const uint8_t*& cursor, metapatch_patch_t& patch)
{
    const uint8_t* in = cursor;

    char* name = patch.name();
    size_t k = 0;
    for (; k < METAPATCH_NAME_SIZE - 1 && in[k]; ++k)
        name[k] = (char) in[k];
    std::memset(name + k, 0, METAPATCH_NAME_SIZE - k);

    std::memcpy(patch.bytes, in + METAPATCH_RECORD_NAME_SIZE, METAPATCH_MODULE_BYTES);
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t* section = &metapatch_sections[c];
        const int stride = metapatch_section_stride[c];
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            uint8_t* slot = patch.bytes + metapatch_section_offset[c] + (size_t) s * stride;
            int first = 0;
            if (section->typed)
            {
                // The type byte is parameter 0 of every type; type 0 (none)
                // describes it for decoding. An unknown code empties the slot.
                const metapatch_param_t& type_param = section->types[0].params[0];
                uint8_t t = read_param(type_param, slot[0]);
                if (t >= section->type_count)
                    t = 0;
                slot[0] = t;
                first = 1;
            }
            const metapatch_module_type_t* type = metapatch_module_type(patch.bytes + metapatch_section_offset[c], section, s);
            const int n = parameter_bytes(type, stride);
            for (int j = first; j < n; ++j)
                slot[j] = read_param(type->params[j], slot[j]);
            for (int j = n > first ? n : first; j < stride; ++j)
                slot[j] = 0;
        }
    }
    cursor = in + METAPATCH_RECORD_BODY_SIZE;
    return METAPATCH_RECORD_BODY_SIZE;
}

void metapatch_compress(metapatch_compressed_t* out, const metapatch_patch_t& patch)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(patch, record);
    metapatch_compress_record(out, record);
}
