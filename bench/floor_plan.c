/* The floor of a plan run: the work no implementation can avoid. Reads both
 * data files whole, cuts the plan into tokens in 64 KiB blocks, writes the
 * expected diagnostics in one write, and replaces ROUTES.BIN by the expected
 * bytes (temporary file, fsync, rename, folder fsync).
 * usage: floor_plan PLAN DIAGNOSTICS NEW-ROUTES (in the database folder) */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char* read_whole(const char* path, size_t* size)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0) { perror(path); exit(1); }
    size_t capacity = 1 << 16, used = 0;
    char* bytes = malloc(capacity);
    for (;;) {
        if (used == capacity) bytes = realloc(bytes, capacity *= 2);
        ssize_t got = read(fd, bytes + used, capacity - used);
        if (got < 0) { perror(path); exit(1); }
        if (got == 0) break;
        used += (size_t)got;
    }
    close(fd);
    *size = used;
    return bytes;
}

static unsigned long tokens;

static void tokenise(const char* path)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0) { perror(path); exit(1); }
    static char block[1 << 16];
    char line[128];
    int length = 0;
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0)
        for (ssize_t i = 0; i < got; ++i) {
            char c = block[i];
            if (c == '\n' || length == 127) {
                line[length] = 0;
                int in_token = 0;
                for (int k = 0; k < length; ++k) {
                    char u = line[k] >= 'a' && line[k] <= 'z' ? line[k] - 32 : line[k];
                    int separator = u == ' ' || u == '\t' || u == ',' || u == '-';
                    if (!separator && !in_token) ++tokens;
                    in_token = !separator;
                }
                length = 0;
                if (c == '\n') continue;
            }
            line[length++] = c;
        }
    close(fd);
}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 2) {
        fprintf(stderr, "usage: floor_plan PLAN [DIAGNOSTICS NEW-ROUTES]\n");
        return 2;
    }
    if (argc == 2) { /* the tokeniser alone */
        tokenise(argv[1]);
        return tokens == 0;
    }
    size_t size;
    free(read_whole("NODES.BIN", &size));
    free(read_whole("ROUTES.BIN", &size));
    tokenise(argv[1]);
    char* diagnostics = read_whole(argv[2], &size);
    if (write(2, diagnostics, size) != (ssize_t)size) return 1;
    char* routes = read_whole(argv[3], &size);
    int fd = open("ROUTES.BIN.floor", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, routes, size) != (ssize_t)size || fsync(fd) != 0 || close(fd) != 0) return 1;
    if (rename("ROUTES.BIN.floor", "ROUTES.BIN") != 0) return 1;
    int folder = open(".", O_RDONLY);
    if (folder >= 0) { fsync(folder); close(folder); }
    return 0;
}
