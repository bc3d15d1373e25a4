/* The least any hook can do: connect to the socket, send the line read from standard input,
 * wait for one reply line and print it. The latency benchmark measures orbly-hook against
 * this floor. */
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 0;
    }
    signal(SIGPIPE, SIG_IGN);
    static char line[1 << 16];
    size_t used = 0;
    ssize_t n;
    while (used < sizeof line - 1 && (n = read(0, line + used, sizeof line - 1 - used)) > 0) {
        used += (size_t)n;
    }
    while (used > 0 && line[used - 1] == '\n') {
        --used;
    }
    line[used++] = '\n';

    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address;
    memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        return 0;
    }
    if (send(fd, line, used, MSG_NOSIGNAL) != (ssize_t)used) {
        return 0;
    }
    static char reply[4096];
    size_t got = 0;
    while (got < sizeof reply && (n = read(fd, reply + got, sizeof reply - got)) > 0) {
        got += (size_t)n;
        if (memchr(reply, '\n', got)) {
            break;
        }
    }
    close(fd);
    char* end = memchr(reply, '\n', got);
    if (end) {
        write(1, reply, (size_t)(end - reply + 1));
    }
    return 0;
}
