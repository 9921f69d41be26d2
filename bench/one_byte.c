/* The floor of an exec on this machine: a statically linked program that
   writes one byte to its standard output and ends. */
#include <unistd.h>

int main(void) { return write(1, "x", 1) == 1 ? 0 : 1; }
