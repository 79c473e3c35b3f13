// tallygap-host: runs one DOS command line through the host layer.
int main() { return 0; }
