/* The smallest C program: the resident-memory floor. */
int main(void) { return 0; }
