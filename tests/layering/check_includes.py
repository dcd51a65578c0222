#!/usr/bin/env python3
"""Fails when a source file includes a header from a higher layer.

Layers, lowest first: base -> patch -> engine/dsp (tuning beside them on
base) -> processor -> ui -> app. The procedural core (base, patch, tuning,
engine, dsp) also stays free of JUCE, apart from files named *_juce.*.

Usage: check_includes.py SOURCE_ROOT
       check_includes.py --self-test   (plants upward includes in a scratch tree)
"""
import os
import re
import sys

# Folders each layer may include from (its own included).
ALLOWED = {
    "base": {"base"},
    "patch": {"patch", "base"},
    "tuning": {"tuning", "base"},
    "engine": {"engine", "dsp", "patch", "tuning", "base"},
    "dsp": {"dsp", "engine", "patch", "tuning", "base"},
    "processor": {"processor", "engine", "dsp", "patch", "tuning", "base"},
    "ui": {"ui", "processor", "engine", "dsp", "patch", "tuning", "base"},
    "app": {"app", "ui", "processor", "engine", "dsp", "patch", "tuning", "base"},
}
CORE = {"base", "patch", "tuning", "engine", "dsp"}

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def layer_of(path):
    """Top folder of a path relative to the source root, if it is a layer."""
    top = path.split("/", 1)[0]
    return top if top in ALLOWED else None


def check_file(root, rel):
    problems = []
    layer = layer_of(rel)
    is_juce_file = re.search(r"_juce\.[a-z]+$", rel) is not None
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = QUOTED.match(line)
            if m:
                target = m.group(1)
                target_layer = layer_of(target)
                if target_layer is None:
                    # A file beside the includer, or a generated header.
                    continue
                if target_layer not in ALLOWED[layer]:
                    problems.append(f"{rel}:{number}: {layer} includes {target} from the higher layer {target_layer}")
                continue
            m = ANGLED.match(line)
            if m and layer in CORE and not is_juce_file and m.group(1).startswith(("juce_", "JuceHeader")):
                problems.append(f"{rel}:{number}: the procedural core includes JUCE ({m.group(1)})")
    return problems


def check_tree(root):
    problems = []
    checked = 0
    for layer in ALLOWED:
        for dirpath, _, files in os.walk(os.path.join(root, layer)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                problems += check_file(root, rel)
                checked += 1
    return checked, problems


def self_test():
    """The checker must flag each planted fault and pass the clean tree."""
    import tempfile

    cases = [
        ("patch/a.cpp", '#include "engine/voice_render.h"\n', 1),
        ("base/a.h", '#include "patch/patch.h"\n', 1),
        ("tuning/a.cpp", '#include "engine/tables.h"\n', 1),
        ("engine/a.cpp", '#include "processor/NorvaProcessor.h"\n', 1),
        ("processor/a.cpp", '#include "ui/editor/NorvaProcessorEditor.h"\n', 1),
        ("dsp/osc/a.cpp", "#include <juce_core/juce_core.h>\n", 1),
        ("patch/a_juce.cpp", "#include <juce_core/juce_core.h>\n", 0),
        ("dsp/osc/a.cpp", '#include "engine/dsp_contract.h"\n#include "base/tables.h"\n', 0),
        ("app/a.cpp", '#include "ui/editor/x.h"\n#include "base/tables.h"\n', 0),
    ]
    failures = 0
    for rel, text, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, os.path.dirname(rel)))
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
            _, problems = check_tree(root)
            if len(problems) != expected:
                print(f"self-test: {rel} gave {len(problems)} findings, expected {expected}")
                failures += 1
    print(f"self-test: {len(cases) - failures} of {len(cases)} cases right")
    return 1 if failures else 0


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "--self-test":
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__.strip())
        return 2
    checked, problems = check_tree(sys.argv[1])
    for p in problems:
        print(p)
    print(f"{checked} files checked, {len(problems)} upward includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
