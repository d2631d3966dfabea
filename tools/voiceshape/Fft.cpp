/*
 * Puts the values into bit-reversed order, then combines blocks of 2, 4, 8 and so on up to n. The
 * result is not scaled, so a transform there and back needs a division by n.
 */
#include "Fft.h"

#include <cmath>
#include <utility>

void Fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    // j is i with its bits reversed: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Testing i < j swaps
    // a pair once, not back again.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}
