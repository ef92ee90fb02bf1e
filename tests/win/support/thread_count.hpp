#pragma once

#include <cstddef>

// The threads of this process, as the system lists them.
std::size_t own_thread_count();
