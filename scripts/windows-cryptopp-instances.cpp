// Built into the Windows programs' subset of Crypto++ (scripts/windows-deps) in place of the library's
// dll.cpp, which holds its explicit template instantiations: dll.cpp includes nearly every header and so
// instantiates, and links in, nearly everything. These are the instantiations the subset's own files
// declare extern and use: the allocators, the algorithm parameters and Integer's ring.
#define CRYPTOPP_MANUALLY_INSTANTIATE_TEMPLATES
#include "algparam.h"
#include "modarith.h"
#include "secblock.h"
