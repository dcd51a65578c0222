#include "ui/editor/NOEMatrixCommands.h"

#include "patch/mapping_ops.h"
#include "ui/editor/NOEDocumentCommands.h"

#include <vector>

namespace
{
// Value sources.
enum : uint8_t
{
    timbre = 28,
    color = 29,
    chaos = 30,
    position = 31,
    geometry = 32,
    material = 33,
    decay = 34,
    resonate = 35,
    drive = 36,
    body = 37,
    space = 38,
    source2 = 39,
    fx1 = 40,
    fx2 = 41,
    randomSource = 46
};

bool isMacro(uint8_t s)
{
    return s >= timbre && s <= fx2;
}

// Effect types by index.
enum : uint8_t
{
    fxModalResonator = 1,
    fxStringResonator = 2,
    fxSnareDrum = 3,
    fxFilterSvf = 7,
    fxFilterLadder = 8,
    fxSimpleEq = 9,
    fxCrossfaderDrive = 16,
    fxSaturatingAmplifier = 18,
    fxDrive = 19,
    fxCrossfolder = 21
};
constexpr uint8_t oscModalResonator = 12, oscStringResonator = 13;

uint32_t dest(int section, int slot, int param)
{
    return metapatch_param_coords_t{ (uint8_t) section, (uint8_t) slot, (uint8_t) param }.packed();
}

uint8_t typeOf(const metapatch_patch_t& p, int section, int slot)
{
    return p.slot(section, slot)[0];
}

struct Survey
{
    int osc = -1; // primary oscillator slot
    std::vector<int> candidates;
    bool severalOscillators = false, resonatorOsc = false;
    int resonatorFx = -1, filterFx = -1, eqFx = -1, driveFx = -1, driveParam = 0;
    int wetFx[2] = { -1, -1 }, wetParam[2] = { 0, 0 };
};

// The drive effect's parameter: the dry/wet parameter while it is 0, else its gain or drive.
int driveParameter(const metapatch_patch_t& p, int slot, uint8_t type)
{
    const int dryWet = type == fxCrossfaderDrive ? 4 : 2;
    const int other = type == fxCrossfaderDrive ? 2 : 3;
    return p.slot(METAPATCH_SECTION_FX, slot)[dryWet] == 0 ? dryWet : other;
}

Survey survey(const metapatch_patch_t& p)
{
    Survey s;
    for (int slot = 0; slot < METAPATCH_OSC_SLOTS; ++slot)
    {
        const uint8_t t = typeOf(p, METAPATCH_SECTION_OSC, slot);
        if (t < 1 || t > 53)
            continue;
        if (s.osc >= 0)
        {
            s.severalOscillators = true;
            continue;
        }
        s.osc = slot;
        s.resonatorOsc = t == oscModalResonator || t == oscStringResonator;
        const metapatch_module_type_t* type = metapatch_type_by_index(METAPATCH_SECTION_OSC, t);
        for (uint64_t k = 0; type != nullptr && k < type->param_count && s.candidates.size() < 4; ++k)
        {
            const metapatch_param_t& param = type->params[k];
            const metapatch_value_type_t* vt = param.value_type;
            if (param.modulatable && vt != nullptr && vt->numeric && vt->kind == METAPATCH_KIND_CONTINUOUS)
                s.candidates.push_back((int) k);
        }
    }
    int wet = 0;
    for (int slot = 0; slot < METAPATCH_FX_SLOTS; ++slot)
    {
        const uint8_t t = typeOf(p, METAPATCH_SECTION_FX, slot);
        if (t < 1 || t > 35)
            continue;
        if (t == fxModalResonator || t == fxStringResonator || t == fxSnareDrum)
        {
            if (s.resonatorFx < 0)
                s.resonatorFx = slot;
        }
        else if (t == fxFilterSvf || t == fxFilterLadder)
        {
            if (s.filterFx < 0)
                s.filterFx = slot;
        }
        else if (t == fxSimpleEq)
        {
            if (s.eqFx < 0)
                s.eqFx = slot;
        }
        else if (t == fxCrossfaderDrive || t == fxSaturatingAmplifier || t == fxDrive || t == fxCrossfolder)
        {
            if (s.driveFx < 0)
            {
                s.driveFx = slot;
                s.driveParam = driveParameter(p, slot, t);
            }
        }
        else if (wet < 2)
        {
            const metapatch_module_type_t* type = metapatch_type_by_index(METAPATCH_SECTION_FX, t);
            for (uint64_t k = 0; type != nullptr && k < type->param_count; ++k)
                if (type->params[k].value_type != nullptr && type->params[k].value_type->role == METAPATCH_ROLE_DRY_WET)
                {
                    s.wetFx[wet] = slot;
                    s.wetParam[wet] = (int) k;
                    ++wet;
                    break;
                }
        }
    }
    return s;
}

bool macroUsed(const metapatch_patch_t& p, uint8_t macro)
{
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = p.slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[METAPATCH_MAPPING_SOURCE] != 0
            && (m[METAPATCH_MAPPING_SOURCE] == macro || m[METAPATCH_MAPPING_SIDECHAIN] == macro))
            return true;
    }
    return false;
}

int freeMappings(const metapatch_patch_t& p)
{
    int n = 0;
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        n += p.slot(METAPATCH_SECTION_MAPPINGS, i)[METAPATCH_MAPPING_SOURCE] == 0 ? 1 : 0;
    return n;
}

struct Filler
{
    metapatch_patch_t* patch;
    metapatch_change_set_t* changes;
    bool full = false;

    // True when a mapping was added; sets `full` when no slot was free.
    bool add(uint8_t source, uint32_t destination, uint8_t amount, uint8_t sidechain = 0, uint8_t sidechainAmount = 64)
    {
        if (full)
            return false;
        const int before = freeMappings(*patch);
        if (!metapatch_autofill_mapping(patch, source, destination, amount, changes, sidechain, sidechainAmount))
        {
            full = true;
            return false;
        }
        return freeMappings(*patch) < before;
    }
    bool unused(uint8_t macro) const { return !full && !macroUsed(*patch, macro); }
};
} // namespace

void noeAutofillMatrix(metapatch_patch_t* patch, metapatch_change_set_t* changes)
{
    if (patch == nullptr)
        return;
    const Survey s = survey(*patch);
    Filler f{ patch, changes };
    const int n = (int) s.candidates.size();
    auto candidate = [&s](int j) { return dest(METAPATCH_SECTION_OSC, s.osc, s.candidates[(size_t) j]); };
    auto fx = [](int slot, int param) { return dest(METAPATCH_SECTION_FX, slot, param); };
    const uint32_t reverbTime = dest(0, 4, 3), reverbDiffusion = dest(0, 4, 4), reverbDamping = dest(0, 4, 5),
                   reverbSend = dest(0, 4, 1), mainOsc2 = dest(0, 2, 1);

    bool added = false, chaosAdded = false;
    if (s.osc >= 0 && n > 0)
    {
        if (f.unused(timbre))
            added |= f.add(timbre, candidate(0), 127);
        if (f.unused(chaos) && f.add(chaos, candidate(0), 64, randomSource, 96))
            added = chaosAdded = true;
    }
    int k = added ? 1 : 0;
    if (s.osc >= 0 && k < n && !f.full)
    {
        bool made = false;
        if (f.unused(color))
            made |= f.add(color, candidate(k), 127);
        if (chaosAdded)
            made |= f.add(chaos, candidate(k), 64, randomSource, 96);
        if (made)
            ++k;
    }
    if (f.unused(position))
    {
        if (s.resonatorOsc)
            f.add(position, dest(METAPATCH_SECTION_OSC, s.osc, 7), 127);
        else if (s.resonatorFx >= 0)
            f.add(position, fx(s.resonatorFx, 7), 127);
    }
    if (f.unused(geometry))
    {
        if (s.resonatorFx >= 0)
            f.add(geometry, fx(s.resonatorFx, 4), 127);
        else if (s.osc >= 0 && k < n)
            f.add(geometry, candidate(k++), 127);
        else
            f.add(geometry, reverbTime, 127);
    }
    if (f.unused(material))
    {
        if (s.resonatorFx >= 0)
            f.add(material, fx(s.resonatorFx, 5), 127);
        else if (s.osc >= 0 && k < n)
            f.add(material, candidate(k), 127);
        else
            f.add(material, reverbDiffusion, 127);
    }
    if (f.unused(decay))
        f.add(decay, s.resonatorFx >= 0 ? fx(s.resonatorFx, 6) : reverbDamping, 0);
    if (s.filterFx >= 0 && f.unused(resonate))
        f.add(resonate, fx(s.filterFx, 5), 127);
    if (s.driveFx >= 0 && f.unused(drive))
        f.add(drive, fx(s.driveFx, s.driveParam), 127);
    if (f.unused(body))
    {
        if (s.eqFx >= 0)
            f.add(body, fx(s.eqFx, 3), 0);
        else if (s.filterFx >= 0)
            f.add(body, fx(s.filterFx, 2), 0);
    }
    if (f.unused(space))
        f.add(space, reverbSend, 96);
    if (s.severalOscillators && f.unused(source2))
        f.add(source2, mainOsc2, 127);
    if (s.wetFx[0] >= 0 && f.unused(fx1))
        f.add(fx1, fx(s.wetFx[0], s.wetParam[0]), 127);
    if (s.wetFx[1] >= 0 && f.unused(fx2))
        f.add(fx2, fx(s.wetFx[1], s.wetParam[1]), 127);
}

void noeUnmapMatrix(metapatch_patch_t* patch, metapatch_change_set_t* changes)
{
    if (patch == nullptr)
        return;
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = patch->slot(METAPATCH_SECTION_MAPPINGS, i);
        if (isMacro(m[METAPATCH_MAPPING_SIDECHAIN]) || isMacro(m[METAPATCH_MAPPING_SOURCE]))
        {
            const metapatch_edit_t edit = metapatch_edit_set({ METAPATCH_SECTION_MAPPINGS, (uint8_t) i, 0 }, 0);
            metapatch_apply_edit(patch, &edit, changes);
        }
    }
}

// Moves the used slots of a section to its front, keeping their order.
static void compactSection(metapatch_patch_t* patch, metapatch_change_set_t* changes, int section, int slots,
                           uint8_t maxUsed)
{
    auto used = [&](int slot)
    {
        const uint8_t b = patch->slot(section, slot)[0];
        return b >= 1 && b <= maxUsed;
    };
    for (int i = 0; i < slots - 1; ++i)
    {
        if (patch->slot(section, i)[0] != 0)
            continue;
        for (int j = i + 1; j < slots; ++j)
            if (used(j))
            {
                const metapatch_edit_t edit = metapatch_edit_swap((uint8_t) section, (uint8_t) i, (uint8_t) j);
                metapatch_apply_edit(patch, &edit, changes);
                break;
            }
    }
}

void noeCompactifyPatch(metapatch_patch_t* patch, metapatch_change_set_t* changes)
{
    if (patch == nullptr)
        return;
    compactSection(patch, changes, METAPATCH_SECTION_FX, METAPATCH_FX_SLOTS, 35);
    compactSection(patch, changes, METAPATCH_SECTION_MOD, METAPATCH_MOD_SLOTS, 46);
    compactSection(patch, changes, METAPATCH_SECTION_MAPPINGS, METAPATCH_MAPPING_SLOTS, 255);
}

void noeRunMatrixCommand(NOECommandHost& host, NOEMatrixCommand command)
{
    auto& p = host.getProcessor();
    metapatch_change_set_t changes;
    metapatch_change_set_clear(&changes);
    noePushUndo(host);
    {
        NOEDocumentLock l(p);
        metapatch_patch_t* patch = &p.document.currentPatch;
        if (command == NOEMatrixCommand::autofill)
            noeAutofillMatrix(patch, &changes);
        else if (command == NOEMatrixCommand::unmap)
            noeUnmapMatrix(patch, &changes);
        else
            noeCompactifyPatch(patch, &changes);
    }
    host.applyChangeSet(changes);
    if (command != NOEMatrixCommand::compactify)
        host.updateToolbarState();
}
