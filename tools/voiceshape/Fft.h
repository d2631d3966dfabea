#pragma once

#include <complex>
#include <vector>

// In-place radix-2 transform; the size must be a power of two.
void Fft(std::vector<std::complex<double>>& values);
