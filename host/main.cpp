// acehost command line: not written yet.
int main() { return 2; }
