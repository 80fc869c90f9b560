// flash_check_bench: CheckFlash on a full 16 MiB Sivrek database image dense with speed
// records, speed cameras and ISA points (with a valid latitude index), against one plain pass
// that reads every byte of the same image, in the same run. Prints both times and their ratio
// (target: at most 2).
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "sivrek_image.h"

namespace {

constexpr uint32_t kFlashSize = 16u << 20;
constexpr int kRounds = 9;

constexpr uint32_t kSpeed = 0x1000;
constexpr uint32_t kSpeedRecords = 3u << 18;  // 6 MiB
constexpr uint32_t kTC = kSpeed + kSpeedRecords * 8;
constexpr uint32_t kDC = kTC + 0x100;
constexpr uint32_t kCam = kDC + 0x100;
constexpr uint32_t kCamRecords = 400000;  // about 4 MiB
constexpr uint32_t kIsaIndex = kCam + kCamRecords * 10;
constexpr uint32_t kIsa = kIsaIndex + 1800 * 6;
constexpr uint32_t kJournal = kFlashSize - 0x10000;

// CPU time of the calling thread, whatever else the machine runs meanwhile.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct IsaPointPlace {
  uint32_t offset;
  float latitude;
};

SivrekImage DenseImage(uint32_t& isa_points) {
  SivrekImage image(kFlashSize, 0xFF);
  uint32_t x = 2024;
  const auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return x >> 8;
  };
  for (uint32_t k = 0; k < kSpeedRecords; ++k) {
    uint8_t* r = &image.bytes[kSpeed + k * 8];
    r[0] = static_cast<uint8_t>(0x6B - (k % 5));  // main and alternative speeds differ
    r[1] = static_cast<uint8_t>(k % 20);
    r[2] = static_cast<uint8_t>(k % 30);
    r[3] = 255;
    r[4] = static_cast<uint8_t>(next());
    r[5] = 255;
    r[6] = static_cast<uint8_t>(k % 7);
    r[7] = static_cast<uint8_t>(next());
  }
  for (uint32_t k = 0; k < kCamRecords; ++k) {
    const std::size_t at = kCam + std::size_t{k} * 10;
    image.Float(at, 55.0f + static_cast<float>(next() % 14000) * 0.001f);
    image.Float(at + 4, 10.0f + static_cast<float>(next() % 14000) * 0.001f);
    image.bytes[at + 8] = 70;
    image.bytes[at + 9] = 0x01;
  }
  // ISA points up to the journal, latitudes rising from 55 to 69 degrees.
  std::vector<IsaPointPlace> places;
  uint32_t at = kIsa;
  const uint32_t isa_end = kJournal - 0x1000;
  const uint32_t estimated = (isa_end - kIsa) / 20;
  while (true) {
    const uint32_t n = 1 + next() % 9;
    if (at + 10 + 2 * n > isa_end) break;
    const auto i = static_cast<uint32_t>(places.size());
    const float lat = 55.0f + 14.0f * static_cast<float>(i) / static_cast<float>(estimated);
    places.push_back({at - kIsa, lat});
    image.Float(at, lat);
    image.Float(at + 4, 18.0f);
    image.bytes[at + 8] = static_cast<uint8_t>(((i % 5) << 5) | n);
    image.bytes[at + 9] = 0;
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t speed_type = (j * 37 + i) % 500;
      image.bytes[at + 10 + 2 * j] = static_cast<uint8_t>(((speed_type >> 8) << 7) | (j * 11 + 1));
      image.bytes[at + 11 + 2 * j] = static_cast<uint8_t>(speed_type);
    }
    at += 10 + 2 * n;
  }
  isa_points = static_cast<uint32_t>(places.size());
  // Each band names the first point at or above it.
  std::size_t r = 0;
  for (int band = 0; band < 1800; ++band) {
    const double b = (band - 900) / 10.0;
    while (r < places.size() && places[r].latitude < b) ++r;
    if (r == places.size()) break;
    const std::size_t entry = kIsaIndex + static_cast<std::size_t>(band) * 6;
    PutLeU24(&image.bytes[entry], static_cast<uint32_t>(r));
    PutLeU24(&image.bytes[entry + 3], places[r].offset);
  }
  image.Area(FlashAreaType::Speed, kSpeed, kTC - 1, kSpeedRecords)
      .Area(FlashAreaType::TC, kTC, kTC + 0xFF, 30)
      .Area(FlashAreaType::DC, kDC, kDC + 0xFF, 20)
      .Area(FlashAreaType::Cam, kCam, kIsaIndex - 1, kCamRecords)
      .Area(FlashAreaType::ISA_Index, kIsaIndex, kIsa - 1, 1800)
      .Area(FlashAreaType::ISA, kIsa, at - 1, isa_points)
      .Area(FlashAreaType::Log, kJournal, kFlashSize - 1, 0);
  // Bytes of the index region that the builder left erased stay as a unit has them.
  return image;
}

// The reference: every byte read once, summed so that nothing can be left out.
uint64_t PlainPass(const std::vector<uint8_t>& bytes) {
  uint64_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return sum;
}

}  // namespace

int main() {
  uint32_t isa_points = 0;
  const SivrekImage image = DenseImage(isa_points);
  TPathvaneSivrek device;
  device.IsSivrek = true;
  device.flashsize = kFlashSize;

  double best_check = 1e9;
  double best_pass = 1e9;
  uint64_t sink = 0;
  for (int round = 0; round < kRounds; ++round) {
    double start = ThreadCpuSeconds();
    const bool passed = device.CheckFlash(image.bytes, false);
    best_check = std::min(best_check, ThreadCpuSeconds() - start);
    if (!passed) {
      std::printf("CheckFlash refused the image: %s\n", device.ErrorString.c_str());
      return 1;
    }
    start = ThreadCpuSeconds();
    sink += PlainPass(image.bytes);
    best_pass = std::min(best_pass, ThreadCpuSeconds() - start);
  }
  std::printf("image: 16 MiB, %u speed records, %u cameras, %u ISA points (checksum %llu)\n",
              kSpeedRecords, kCamRecords, isa_points, static_cast<unsigned long long>(sink));
  std::printf("CheckFlash:      %8.3f ms (best of %d)\n", best_check * 1e3, kRounds);
  std::printf("plain byte pass: %8.3f ms (best of %d)\n", best_pass * 1e3, kRounds);
  std::printf("ratio: %.2f (target: at most 2)\n", best_check / best_pass);
  return 0;
}
