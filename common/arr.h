// arr.h: one-index arrays, so that loops and subscripts read like the mathematics.
// A(1)..A(N) and A(r,c) column-major (a column is contiguous, as the linear solver
// expects when it is handed a leading dimension and a base address).
#pragma once
#include <cassert>

namespace common {

template <class T, int N>  // A(1)..A(N)
struct arr1 {
    T v[N];
    T& operator()(int I) { assert(1 <= I && I <= N); return v[I - 1]; }
    const T& operator()(int I) const { assert(1 <= I && I <= N); return v[I - 1]; }
    T* data() { return v; }
    const T* data() const { return v; }
    static constexpr int size() { return N; }
};

template <class T, int R, int C>  // A(r,c), column-major
struct arr2 {
    T v[R * C];
    T& operator()(int I, int J)
    { assert(1 <= I && I <= R && 1 <= J && J <= C); return v[(J - 1) * R + (I - 1)]; }
    const T& operator()(int I, int J) const
    { assert(1 <= I && I <= R && 1 <= J && J <= C); return v[(J - 1) * R + (I - 1)]; }
    T* data() { return v; }  // for a routine that takes (ND, A)
    const T* data() const { return v; }
};

}  // namespace common
