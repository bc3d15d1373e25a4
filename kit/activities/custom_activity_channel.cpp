/*
 * Supplies what lets shell scripts report activities: the paths of the socket and the tool, the
 * tool's own source, and a zsh hook that calls it for long commands. The tool sends one line of
 * JSON over the Unix socket and reads one reply line. The hook reaches the app only through the
 * tool, so its options must be ones the tool parses. Paths come from the passed environment and
 * may be absent.
 */
#include "kit/activities/custom_activity_channel.h"

#include <QStringList>

namespace orbly::CustomActivityChannel {

namespace {

// The usage lines 5 to 8 are printed back from the installed file itself, so the head
// of the script keeps its line positions. The default socket is found exactly as
// socketsFolder() finds it.
constexpr const char* kScript = R"ORBLY(#!/bin/sh
# orbly — report scripts and builds as live activities in the Orbly notch.
# Talks only to Orbly on this computer, over a Unix socket in your runtime folder.
#
#   orbly activity start    --id ID [--title TEXT] [--symbol SF_SYMBOL] [--progress 0..1] [--pid OWNER_PID]
#   orbly activity progress --id ID VALUE         (0..1 or a percentage like 40%)
#   orbly activity update   --id ID [--title TEXT] [--symbol NAME] [--progress VALUE] [--message TEXT]
#   orbly activity end      --id ID [--status ok|fail|EXIT_CODE] [--message TEXT]

usage() {
  sed -n -e '5,8s/^#   //' -e '5,8p' "$0" >&2
  exit 2
}

# The socket Orbly listens on: $ORBLY_SOCKET, else the sockets folder the app uses:
# $XDG_RUNTIME_DIR/Orbly, else /run/user/<uid>/Orbly when that folder is the user's,
# else the data folder ($XDG_DATA_HOME/Orbly or ~/.local/share/Orbly).
socket_path() {
  if [ -n "${ORBLY_SOCKET:-}" ]; then
    sock=$ORBLY_SOCKET
    return
  fi
  sock=
  case ${XDG_RUNTIME_DIR:-} in
    /*) sock=${XDG_RUNTIME_DIR%/}/Orbly/activity.sock; return ;;
  esac
  uid=$(id -u) || return
  if [ -d "/run/user/$uid" ] && [ -O "/run/user/$uid" ]; then
    sock=/run/user/$uid/Orbly/activity.sock
    return
  fi
  case ${XDG_DATA_HOME:-} in
    /*) sock=${XDG_DATA_HOME%/}/Orbly/activity.sock; return ;;
  esac
  case ${HOME:-} in
    /*) home=$HOME ;;
    *) home=$(getent passwd "$uid" | cut -d: -f6) ;;
  esac
  case $home in
    /*) sock=${home%/}/.local/share/Orbly/activity.sock ;;
  esac
}

# A JSON text body: control bytes dropped, bytes that are not UTF-8 (a Latin-1 log line,
# a character cut by `tail -c`) replaced by U+FFFD, one for each maximal ill-formed part as
# the app's own decoder does, then cut to at most $2 bytes without splitting a UTF-8
# character (the sed expression drops a lead byte left without its continuation bytes),
# backslashes and quotes escaped. The app refuses a request that is not UTF-8. The limits
# keep every request within the 4096 bytes the app reads: free texts 760 bytes, every
# other value 80 (more than any valid one has, so a value too long stays too long).
utf8_repair='BEGIN { binmode STDIN; binmode STDOUT }
  s/([\x00-\x7F]|[\xC2-\xDF][\x80-\xBF]|\xE0[\xA0-\xBF][\x80-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]{2}
     |\xED[\x80-\x9F][\x80-\xBF]|\xF0[\x90-\xBF][\x80-\xBF]{2}|[\xF1-\xF3][\x80-\xBF]{3}|\xF4[\x80-\x8F][\x80-\xBF]{2})
   |\xE0[\xA0-\xBF]|[\xE1-\xEC\xEE\xEF][\x80-\xBF]|\xED[\x80-\x9F]|\xF0[\x90-\xBF][\x80-\xBF]?
   |[\xF1-\xF3][\x80-\xBF]{1,2}|\xF4[\x80-\x8F][\x80-\xBF]?|[\x80-\xFF]
   /defined $1 ? $1 : "\xEF\xBF\xBD"/gex'
utf8_tail=$(printf 's/\\([\300-\377]\\|[\340-\377][\200-\277]\\|[\360-\377][\200-\277][\200-\277]\\)$//')
json_text() {
  printf '%s' "$1" | LC_ALL=C tr -d '\000-\037' | perl -C0 -pe "$utf8_repair" | LC_ALL=C cut -b "1-$2" |
    LC_ALL=C sed -e "$utf8_tail" -e 's/\\/\\\\/g' -e 's/"/\\"/g'
}

# The request goes through perl: perl-base is part of every Debian system, where `nc -U`
# needs netcat-openbsd (the standard netcat-traditional has no -U) and socat is rarely
# installed. One line out, the reply line back, all within 3 seconds.
exchange='binmode STDOUT;
  $SIG{ALRM} = sub { exit 0 };
  alarm 3;
  my $socket = IO::Socket::UNIX->new(Peer => $ARGV[0]) or exit 0;
  binmode $socket;
  print {$socket} "$ARGV[1]\n" or exit 0;
  my $reply = <$socket>;
  print $reply if defined $reply;'

[ "$#" -ge 1 ] && [ "$1" = activity ] || usage
shift
[ "$#" -ge 1 ] || usage
case $1 in
  start|update|progress|end) action=$1 ;;
  *) usage ;;
esac
shift

id= title= symbol= progress= status= message= pid=
while [ "$#" -gt 0 ]; do
  case $1 in
    --id|--title|--symbol|--progress|--status|--message|--pid)
      [ "$#" -ge 2 ] || usage
      case $1 in
        --id) id=$2 ;;
        --title) title=$2 ;;
        --symbol) symbol=$2 ;;
        --progress) progress=$2 ;;
        --status) status=$2 ;;
        --message) message=$2 ;;
        --pid) pid=$2 ;;
      esac
      shift 2
      ;;
    -h|--help) usage ;;
    -*)
      printf 'orbly: unknown option %s\n' "$1" >&2
      exit 2
      ;;
    *)
      progress=$1
      shift
      ;;
  esac
done

if [ -z "$id" ]; then
  printf 'orbly: --id is required\n' >&2
  exit 2
fi
if ! command -v perl >/dev/null 2>&1; then
  printf '%s\n' "orbly: perl is missing; the tool needs it to reach Orbly (Debian package perl-base)" >&2
  exit 3
fi
[ "$pid" = 0 ] && pid=

line="{\"action\":\"$action\",\"id\":\"$(json_text "$id" 80)\""
for key in title symbol progress status message pid; do
  eval "value=\$$key"
  if [ -n "$value" ]; then
    case $key in
      title|message) limit=760 ;;
      *) limit=80 ;;
    esac
    line="$line,\"$key\":\"$(json_text "$value" "$limit")\""
  fi
done
line="$line}"

socket_path
if [ -z "$sock" ] || [ ! -S "$sock" ]; then
  printf '%s\n' "orbly: Orbly isn't running, or Scripts & builds is off in Settings › Activities" >&2
  exit 3
fi

reply=$(perl -C0 -MIO::Socket::UNIX -e "$exchange" "$sock" "$line" 2>/dev/null)
case $reply in
  ok*) exit 0 ;;
  '')
    printf 'orbly: no answer from Orbly\n' >&2
    exit 3
    ;;
  *)
    printf 'orbly: %s\n' "$reply" >&2
    exit 1
    ;;
esac
)ORBLY";

}  // namespace

std::optional<std::filesystem::path> directoryPath(const PathEnvironment& env) {
    return appFolder(env);
}

// The tool repeats this lookup in shell inside socket_path, so a change of folder or file name has
// to be made in both places. Otherwise the tool looks in the wrong place and exits with 3 even
// while the app is listening.
std::optional<std::filesystem::path> socketPath(const PathEnvironment& env) {
    return activitySocketPath(env);
}

// The tool sits in the bin folder under the app folder; without an app folder there is no path.
// The same path has to go to zshHook, which writes it into the hook as a fixed value, so a hook
// made earlier keeps the old location.
std::optional<std::filesystem::path> toolPath(const PathEnvironment& env) {
    if (auto folder = appFolder(env)) {
        return *folder / "bin" / toolName.toStdString();
    }
    return std::nullopt;
}

// A Unix socket address holds its path in a small fixed-size field, so a long folder name can make
// a socket impossible to bind. The length is counted in UTF-8 bytes, not characters: "é" takes
// two. A path of 103 bytes passes and one of 104 does not.
bool fitsSocketPath(QStringView path) {
    return path.toUtf8().size() < 104;
}

// Inside single quotes a POSIX shell or zsh expands nothing, so only the single quote itself needs
// care. Each one closes the string, adds an escaped quote and opens the string again: it's becomes
// 'it'\''s'. An empty text becomes '', which still counts as one argument.
QString shellQuote(QStringView text) {
    QString quoted = text.toString();
    // Must run before the outer quotes are added, or those would be escaped as well.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Preexec notes the start time and leaves a background timer that sends the start after the
// threshold; precmd, run before the next prompt, settles it. With a threshold of 10, a 4 s command
// has its timer killed and shows nothing, while a 25 s one is started at 10 s and ended with its
// exit status. The id is built from the shell's process id, so start and end name the same
// activity. Clearing the start time keeps an empty command line from reporting again.
QString zshHook(const QString& toolPath, std::int64_t thresholdSeconds) {
    // The same number goes into the timer and into the comparison in precmd; if they differed, an
    // activity could start without being ended, or be ended without having started.
    const QString n = QString::number(thresholdSeconds);
    // The order inside precmd matters: $? is saved first because the next command overwrites it.
    // EPOCHSECONDS exists only once zsh/datetime is loaded. The title loop works on bytes and
    // skips 0x80 to 0xbf, the UTF-8 continuation bytes, so it counts characters and cuts just
    // before the 41st begins. It hands the result back in _orbly_cut. The &! detaches the
    // background jobs, so the shell prints no job messages for them and does not hold them at
    // exit.
    const QStringList lines = {
        QStringLiteral("# Orbly: show commands that run longer than ") + n + QStringLiteral(" s in the notch"),
        QStringLiteral("zmodload zsh/datetime"),
        QStringLiteral("_orbly_cli=") + shellQuote(toolPath),
        // The first 40 characters of $1 as UTF-8 in any locale: a C-locale zsh would count
        // bytes and could split a character, which the app refuses.
        QStringLiteral("_orbly_title() {"),
        QStringLiteral("  emulate -L zsh && setopt nomultibyte"),
        QStringLiteral("  local -i i n"),
        QStringLiteral("  _orbly_cut=$1"),
        QStringLiteral("  for (( i = 1; i <= $#_orbly_cut; i++ )); do"),
        QStringLiteral("    [[ $_orbly_cut[i] == [$'\\x80'-$'\\xbf'] ]] && continue"),
        QStringLiteral("    (( ++n > 40 )) && { _orbly_cut=$_orbly_cut[1,i-1]; return }"),
        QStringLiteral("  done"),
        QStringLiteral("}"),
        QStringLiteral("_orbly_preexec() {"),
        QStringLiteral("  _orbly_started=$EPOCHSECONDS"),
        QStringLiteral("  _orbly_id=\"zsh-$$\""),
        QStringLiteral("  _orbly_title \"$1\""),
        QStringLiteral("  local title=\"$_orbly_cut\""),
        // Started only while the shell lives: after `exit` the shell is gone when the timer
        // fires, and the app would take the activity without an owner to end it.
        QStringLiteral("  { sleep ") + n +
            QStringLiteral(" && kill -0 $$ 2>/dev/null && \"$_orbly_cli\" activity start --id \"$_orbly_id\" --title "
                           "\"$title\" --symbol terminal --pid $$ } >/dev/null 2>&1 &!"),
        QStringLiteral("  _orbly_timer=$!"),
        QStringLiteral("}"),
        QStringLiteral("_orbly_precmd() {"),
        QStringLiteral("  local exit_code=$?"),
        QStringLiteral("  [[ -z $_orbly_started ]] && return"),
        QStringLiteral("  if (( EPOCHSECONDS - _orbly_started >= ") + n + QStringLiteral(" )); then"),
        QStringLiteral("    \"$_orbly_cli\" activity end --id \"$_orbly_id\" --status $exit_code >/dev/null 2>&1 &!"),
        QStringLiteral("  else"),
        QStringLiteral("    kill $_orbly_timer 2>/dev/null"),
        QStringLiteral("  fi"),
        QStringLiteral("  unset _orbly_started _orbly_timer"),
        QStringLiteral("}"),
        // `exit` runs preexec too: its timer goes with the shell instead of racing its end.
        QStringLiteral("_orbly_zshexit() {"),
        QStringLiteral("  [[ -n $_orbly_timer ]] && kill $_orbly_timer 2>/dev/null"),
        QStringLiteral("}"),
        QStringLiteral("autoload -Uz add-zsh-hook"),
        QStringLiteral("add-zsh-hook preexec _orbly_preexec"),
        QStringLiteral("add-zsh-hook precmd _orbly_precmd"),
        QStringLiteral("add-zsh-hook zshexit _orbly_zshexit"),
    };
    // The last line gets no line break, so text added after the hook needs one first.
    return lines.join(QLatin1Char('\n'));
}

// The tool exits with 0 when the reply starts with ok, 1 for another reply, 2 for wrong usage, and
// 3 when perl, the socket or an answer is missing. Its size limits allow for escaping, which can
// double a text: 80 for the id, twice 760 and four times 80 make 1920 bytes, at most 3840 escaped.
// The keys and punctuation add about 100, which stays below 4096. A new field or a higher limit
// has to fit in what is left.
const QString& script() {
    // Decoded once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid. The text holds characters beyond ASCII, such as the dash in its
    // second line, and so must be decoded as UTF-8. The literal opens directly with #! because the
    // system honours that line only at the very start of a file.
    static const QString text = QString::fromUtf8(kScript);
    return text;
}

}  // namespace orbly::CustomActivityChannel
