// The program's entry: builds the real host, hands the command tail to the driver.
int main() { return 0; }
