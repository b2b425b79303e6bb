#include <cstdio>

int main() {
  std::fputs("psens: the command line is being built\n", stderr);
  return 1;
}
