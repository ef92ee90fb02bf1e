#pragma once

// Tells the system that the calling thread's stack below the frames in use holds nothing, so that
// its pages go back. Under Wine every thread's stack is committed whole and its first megabyte
// written as the thread starts, and the stack of a thread that ended is freed only when another
// thread ends; on Windows it gives back what a deep call once used.
void release_unused_stack();
