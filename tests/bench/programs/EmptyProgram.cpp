// The empty C++ process the converter's start-up is measured against (tests/bench/ProcessBench.cpp).
int main() {}
