#include "session/door.h"

int main() { return 0; }
