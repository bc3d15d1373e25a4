#!/usr/bin/env bash
# The real app maps the system libraries of features nobody used yet only when they are
# used: after start and a visit to every tab (shelf with text files only, calendar without
# Evolution Data Server on the bus) no PDF, archive, HEIC, media, EDS or speech library is
# mapped, nor, where OpenGL is a software rasterizer and the app draws with the software
# scene graph, the OpenGL driver (Mesa's llvmpipe maps LLVM, about 40 MiB, and a thread per
# core; the app asks for the renderer's name in a child process); a PDF parked on the shelf then gets its thumbnail from poppler in the shelf's
# formats module, which the app opens from lib/orbly for it.
set -u
build=$1
here=$(dirname "$0")
. "$here/lib.sh"
# A session bus of its own, without the data server's services.
e2e_own_session_bus "$0" "$@"
. "$here/notch_lib.sh"
. "$here/desktop_lib.sh"
e2e_sandbox
cleanup() {
    stop_orbly
    stop_desktop
    rm -rf "$E2E_DIR"
}
trap cleanup EXIT
start_display 1280x800

export HOME="$E2E_DIR/home" TMPDIR="$E2E_DIR/tmp"
mkdir -p "$HOME/Documents" "$TMPDIR"
echo "Grüße — 東京 📎" >"$HOME/Documents/notes.txt"
# One page with a line of text (ImageMagick's policy on Debian refuses to write PDF).
python3 - "$HOME/Documents/Réunion.pdf" <<'PDF' || fail "no PDF made"
import sys
objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
           b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R"
           b" /Resources << /Font << /F1 5 0 R >> >> >>",
           None,
           b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
text = b"BT /F1 32 Tf 20 200 Td (Reunion a 14 h) Tj ET"
objects[3] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
out = bytearray(b"%PDF-1.4\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
PDF

heavy='/(libpoppler|libarchive|libavformat|libheif|libecal|libedataserver|libpocketsphinx|libsphinxbase)[.-]'
mapped_heavy() { grep -oE "$heavy" "/proc/$ORBLY_PID/maps" | sort -u | tr -d '/.-' | tr '\n' ' '; }

xdotool mousemove 10 700
start_orbly
wait_for_log "panel placed" 60 || { cat "$E2E_DIR/orbly.log"; fail "the notch was not placed"; }
gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions \
    --method app.corvana.orbly.Actions.AddFilesToShelf "['$HOME/Documents/notes.txt']" >/dev/null \
    || { cat "$E2E_DIR/orbly.log"; fail "AddFilesToShelf failed"; }
# Each tab opened by its link and closed with the panel's hot key.
for tab in home shelf clipboard calendar timers scratchpad; do
    n=$(log_lines)
    open_urls "orbly://open/$tab" || fail "the link did not reach the app"
    wait_for_log "opened on tab $tab" 30 "$n" || { cat "$E2E_DIR/orbly.log"; fail "the $tab tab did not open"; }
    n=$(log_lines)
    xdotool key ctrl+alt+n
    wait_for_log "presentation collapsed" 30 "$n" || fail "the panel did not close after the $tab tab"
done
[ -z "$(mapped_heavy)" ] || fail "mapped before any use: $(mapped_heavy)"
echo "after every tab: none of the features' libraries mapped"

renderer=$(grep -o 'OpenGL renderer: .*' "$E2E_DIR/orbly.log" | head -1)
[ -n "$renderer" ] || { cat "$E2E_DIR/orbly.log"; fail "the app did not say which OpenGL renderer it found"; }
case $renderer in
*llvmpipe* | *softpipe*)
    driver=$(grep -oE '/(libLLVM[^/ ]*|[a-z0-9_]+_dri)\.so[^/ ]*$' "/proc/$ORBLY_PID/maps" | sort -u | tr '\n' ' ')
    [ -z "$driver" ] || fail "$renderer, drawn with the software scene graph, and the app maps $driver($(ls "/proc/$ORBLY_PID/task" | wc -l) threads)"
    echo "$renderer: the app maps no OpenGL driver"
    ;;
*) echo "$renderer: drawn with OpenGL, not checked" ;;
esac

gdbus call --session --dest app.corvana.orbly --object-path /app/corvana/orbly/Actions \
    --method app.corvana.orbly.Actions.AddFilesToShelf "['$HOME/Documents/Réunion.pdf']" >/dev/null \
    || { cat "$E2E_DIR/orbly.log"; fail "AddFilesToShelf failed for the PDF"; }
open_urls "orbly://open/shelf" || fail "the link did not reach the app"
wait_until 'grep -q "/orbly-shelf-formats.so" "/proc/$ORBLY_PID/maps"' 30 \
    || { cat "$E2E_DIR/orbly.log"; fail "the PDF's thumbnail did not open the formats module"; }
module=$(grep -o "/[^ ]*/orbly-shelf-formats.so" "/proc/$ORBLY_PID/maps" | head -1)
[ "$module" = "$(realpath "$build/lib/orbly/orbly-shelf-formats.so")" ] || [ "$module" -ef "$build/lib/orbly/orbly-shelf-formats.so" ] \
    || fail "the module came from $module"
wait_until '[[ "$(mapped_heavy)" == *libpoppler* ]]' 30 || fail "poppler is not mapped with the module"
! grep -q "not opened" "$E2E_DIR/orbly.log" || { grep "not opened" "$E2E_DIR/orbly.log"; fail "a module was refused"; }
echo "PDF on the shelf: lib/orbly/orbly-shelf-formats.so and poppler mapped for its thumbnail"
