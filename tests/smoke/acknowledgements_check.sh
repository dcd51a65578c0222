#!/usr/bin/env bash
# The user guide's acknowledgements name every third-party package the
# standalone is built from or loads, each with the licence its Debian
# copyright file gives for the package as a whole ("Files: *"):
#  - every shared library it links, as ldd resolves them;
#  - the libraries JUCE opens at run time (JACK, the X11 extensions);
#  - the JUCE modules' source package and the packages of the embedded fonts.
#   acknowledgements_check.sh STANDALONE GUIDE
. "$(dirname "$0")/e2e_lib.sh"
app="$1"; guide="$2"
# Without dpkg there is nothing to check against.
need dpkg-query ldd ldconfig awk
# Every failure is listed before the end.
fail() { echo "FAIL: $*"; failed=1; }
failed=0

section=$(sed -n '/^## Acknowledgements/,/^## [^A]/p' "$guide")
[ -n "$section" ] || { echo "FAIL: the guide has no Acknowledgements section"; exit 1; }

# Files -> the packages owning them, in one query (dpkg's file lists are
# slow to read). With /usr merged, dpkg may know a file by either path.
owners() {
    local paths=() f
    for f in "$@"; do
        f=$(realpath "$f")
        paths+=("$f" "${f#/usr}" "/usr$f")
    done
    dpkg-query -S "${paths[@]}" 2>/dev/null | sed -n 's/^\([^:, ]*\)[^ ]*: .*/\1/p' | sort -u
}

# The licence of the package as a whole, from a machine-readable copyright file.
whole_licence() {
    awk '/^Files:[ \t]*\*[ \t]*$/ { f = 1; next }
         f && /^License:/ { sub(/^License:[ \t]*/, ""); print; exit }
         /^$/ { f = 0 }' "/usr/share/doc/$1/copyright" 2>/dev/null
}

files=()
while read -r lib; do
    [ -e "$lib" ] && files+=("$lib")
done < <(ldd "$app" | awk '/=>/ && $3 ~ /^\// { print $3 } /^\t\/.*ld-linux/ { print $1 }')
[ ${#files[@]} -gt 5 ] || { echo "FAIL: ldd found too few libraries: ${files[*]}"; exit 1; }
# JUCE opens these by name at run time (juce_audio_devices, juce_gui_basics).
for lib in libjack.so.0 libXext.so.6 libXrandr.so.2 libXinerama.so.1 libXcursor.so.1 libXrender.so.1 libXss.so.1; do
    path=$(ldconfig -p | awk -v l="$lib" '$1 == l { print $NF; exit }')
    [ -n "$path" ] && files+=("$path")
done
# Embedded (cmake/NorvaJuce.cmake).
fonts=(/usr/share/fonts/truetype/lato/Lato-Regular.ttf /usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf)
for font in "${fonts[@]}"; do
    [ -e "$font" ] && files+=("$font") || fail "$font is missing"
done
grep -q "Lato" <<< "$section" && grep -q "Font Awesome" <<< "$section" || fail "the fonts are not named"
# Compiled in: JUCE's modules.
# A sanitizer build links the sanitizer's runtime, which no shipped program holds.
packages=$( (owners "${files[@]}"; echo juce-modules-source) | grep -vE '^lib(asan|ubsan|tsan|lsan)[0-9]*$' | sort -u)
for p in fonts-lato fonts-font-awesome libsamplerate0 libc6; do
    grep -qx "$p" <<< "$packages" || fail "$p was not found among the packages (dpkg did not answer?)"
done

checked=0
for p in $packages; do
    rows=$(grep -F "\`$p\`" <<< "$section")
    if [ -z "$rows" ]; then
        fail "$p is not named in the acknowledgements"
        continue
    fi
    licence=$(whole_licence "$p")
    if [ -n "$licence" ] && ! grep -qF -- "$licence" <<< "$rows"; then
        fail "$p: its row does not give the licence \"$licence\" of its copyright file"
    fi
    checked=$((checked + 1))
    echo "$p: named${licence:+, $licence}"
done
[ "$failed" -eq 0 ] || exit 1
echo "acknowledgements name all $checked packages"
