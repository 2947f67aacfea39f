// Built with contraction on (tests/CMakeLists.txt), so that its code holds a fused multiply-add
// wherever the processor has one: check_no_fused.sh must find it.
double fusedProbe(double a, double b, double c) { return a * b + c; }
