#pragma once
// The matrix commands: connect the unused matrix macros to fitting
// parameters, remove every macro mapping, close the holes between used
// slots. Each edits through the edit interpreter, so its repairs apply as
// for a user's edit.
#include "ui/editor/NOECommandHost.h"

enum class NOEMatrixCommand
{
    autofill,
    unmap,
    compactify
};

void noeAutofillMatrix(metapatch_patch_t* patch, metapatch_change_set_t* changes);
void noeUnmapMatrix(metapatch_patch_t* patch, metapatch_change_set_t* changes);
void noeCompactifyPatch(metapatch_patch_t* patch, metapatch_change_set_t* changes);

// The command: one undo snapshot (even when nothing changes), the edits on
// the current patch (its bank slot untouched), then the refresh.
void noeRunMatrixCommand(NOECommandHost& host, NOEMatrixCommand command);
