// TEMPORARY diagnostics
#pragma once
#include <chrono>
#include <vector>
namespace app {
struct DiagMark { std::chrono::steady_clock::time_point at; const char* what; };
inline std::vector<DiagMark>& DiagTrace() { static std::vector<DiagMark> t; return t; }
inline void Mark(const char* what) { DiagTrace().push_back({std::chrono::steady_clock::now(), what}); }
}
