/* The floor of a suggestion: a plain Dijkstra over the node table. Reads
 * NODES.BIN whole, finds the two nodes by name, searches the shortest chain
 * in radio range (stations between the ends; a stretch in range when the two
 * ranges together reach), and prints the chain with its radials.
 * usage: floor_chain FROM TO (in the database folder) */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Unpacks fixed-size records into a static table, then works on indices into it. load must come
   first, since find and the search rely on count and the filled nodes. The search scans the whole
   table for the nearest open node instead of keeping a heap, and records each node's predecessor;
   main follows those links back from the destination and prints them reversed. Exit status 2 means
   bad usage, an unreadable table or an unknown name, and 1 means no chain. */
#define RECORD 13
#define MAX_NODES 600

struct node {
    char name[6];
    double a, b; /* map coordinates */
    int range;   /* nm */
};

static struct node nodes[MAX_NODES];
static int count;

static void load(void)
{
    static unsigned char bytes[MAX_NODES * RECORD];
    FILE* file = fopen("NODES.BIN", "rb");
    if (file == NULL) { perror("NODES.BIN"); exit(2); }
    /* Integer division drops a partial record at the end, and the buffer size caps count at
       MAX_NODES. */
    count = (int)(fread(bytes, 1, sizeof bytes, file) / RECORD);
    fclose(file);
    for (int k = 0; k < count; ++k) {
        const unsigned char* r = bytes + k * RECORD;
        int i = 0;
        for (; i < 5 && r[i] != 0 && r[i] != ' '; ++i) nodes[k].name[i] = (char)r[i];
        nodes[k].name[i] = 0;
        nodes[k].b = r[7] | r[8] << 8;
        nodes[k].a = r[9] | r[10] << 8;
        /* Scaled, rounded and cut to one byte: a raw 1000 gives 140, while 2000 gives 280 and
           wraps to 24. */
        nodes[k].range = (int)((long)((r[11] | r[12] << 8) * 0x1.1eaeffd3ba0efp-3 + 0.5) & 0xFF);
    }
}

static int find(const char* name)
{
    for (int k = 0; k < count; ++k)
        if (strcmp(nodes[k].name, name) == 0) return k;
    fprintf(stderr, "floor_chain: no node %s\n", name);
    exit(2);
}

static double distance(int x, int y)
{
    double da = (short)(unsigned short)(nodes[x].a - nodes[y].a);
    double db = (short)(unsigned short)(nodes[x].b - nodes[y].b);
    /* The scale brings map units to those of range, so main can compare the two: differences of
       300 and 400 give about 69.97. */
    return sqrt(da * da + db * db) * 0x1.1e9c5ba423ef8p-3;
}

static int radial(int x, int y)
{
    double degrees = atan2(nodes[y].a - nodes[x].a, nodes[y].b - nodes[x].b) * 57.295779513082320876798;
    if (degrees < 0) degrees += 360;
    /* Rounds to the nearest even degree, halves upward: 45 gives 46, and 359.5 gives 360, which
       the next line turns into 0. */
    int even = 2 * (int)floor(degrees / 2 + 0.5);
    return even >= 360 ? even - 360 : even;
}

int main(int argc, char** argv)
{
    if (argc != 3) { fprintf(stderr, "usage: floor_chain FROM TO\n"); return 2; }
    load();
    int from = find(argv[1]), to = find(argv[2]);
    static double best[MAX_NODES];
    static int previous[MAX_NODES], done[MAX_NODES];
    for (int k = 0; k < count; ++k) best[k] = HUGE_VAL, previous[k] = -1;
    best[from] = 0;
    for (;;) {
        int next = -1;
        for (int k = 0; k < count; ++k)
            if (!done[k] && best[k] < HUGE_VAL && (next < 0 || best[k] < best[next])) next = k;
        /* Distances are never negative, so the destination's distance is final once it is picked. */
        if (next < 0 || next == to) break;
        done[next] = 1;
        if (next != from && nodes[next].range == 0) continue;
        for (int k = 0; k < count; ++k) {
            /* A node without range can be entered only as the destination, never as a station
               between. */
            if (done[k] || (k != to && nodes[k].range == 0)) continue;
            double d = distance(next, k);
            int reach = nodes[next].range + nodes[k].range;
            /* A reach of 0 occurs only when both ends lack range, and then the direct stretch is
               allowed at any distance. */
            if (reach != 0 && reach < d) continue;
            if (best[next] + d < best[k]) best[k] = best[next] + d, previous[k] = next;
        }
    }
    if (best[to] == HUGE_VAL) { fprintf(stderr, "floor_chain: no chain\n"); return 1; }
    int chain[MAX_NODES], length = 0;
    /* Runs from destination to start, where previous is -1. */
    for (int k = to; k >= 0; k = previous[k]) chain[length++] = k;
    printf("ROUTE %s-%s\n  DIRECT\n", argv[1], argv[2]);
    /* Each node prints the radial to its successor; the last repeats the radial it was reached on,
       and a chain of one node prints 0. */
    for (int i = length - 1; i >= 0; --i)
        printf("    %s %d\n", nodes[chain[i]].name,
               i > 0 ? radial(chain[i], chain[i - 1]) : length > 1 ? radial(chain[1], chain[0]) : 0);
    return 0;
}
