// main.cpp: the entry of EQUIMIX (the run loop comes with the driver).
int main() { return 0; }
