// Entry point of the Glimbra Pro executable.
int main() { return 0; }
