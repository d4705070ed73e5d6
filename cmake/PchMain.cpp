// The precompiled headers the tests share are built with this target's flags.
int main() { return 0; }
