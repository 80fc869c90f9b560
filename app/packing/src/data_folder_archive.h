// One packing of the data folder: what goes into the archive, and the
// packing itself. The calling (main) thread shows each file's caption, lets
// pending window events run and opens the file; the pool compresses the
// files' pieces, any file's on any worker, a bounded number at a time; a
// writer thread has libzip put the entries into the archive in order, piece
// after piece. The pieces are handed to the pool in archive order as room
// allows: by the calling thread once it opens a file, then by the writer as
// it frees room, so that the calling thread is woken only for the next file
// and otherwise sleeps between its turns of window events.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "entry_compression.h"
#include "file_entry_source.h"
#include "packing/data_folder_packing.h"

namespace app {

// Pieces handed to the pool and not yet in the archive: with one compressor
// per running worker, this is what packing holds beyond the archive itself.
inline constexpr std::size_t kPiecesInFlight = 24;
// Longest stretch on the calling thread between two turns of event handling.
inline constexpr int kEventIntervalMs = 10;

class DataFolderArchive : private PieceFeed {
 public:
  explicit DataFolderArchive(CaptionHook set_caption);
  ~DataFolderArchive() override;
  DataFolderArchive(const DataFolderArchive&) = delete;
  DataFolderArchive& operator=(const DataFolderArchive&) = delete;

  // Adds every "*.bin" entry of `dir` (a folder path ending in "/") under
  // `prefix` + its name, in listing order. A missing folder adds nothing.
  // Throws PackingError when the folder cannot be listed.
  void AddBinFiles(const std::string& dir, const std::string& prefix);
  // Adds the file `dir` + `name` under the entry name `prefix` + `name`.
  void AddFile(const std::string& dir, const std::string& name, const std::string& prefix);

  int32_t FileCount() const { return static_cast<int32_t>(files_.size()); }

  // Packs the files added, in the order they were added: before each one
  // its caption is shown and pending window events run, then it is opened.
  // Returns the archive's bytes (none when no file was added). Throws the
  // first failure of a file or of the caption hook, else PackingError.
  // Every job and thread it started has ended when it returns. Call once.
  std::vector<uint8_t> Close();

 private:
  struct File {
    std::string path;
    std::string caption_name;
    std::string entry_name;
    uint64_t listed_size = 0;  // when the folder was listed, for the archive's room
    // Set when the file is opened; the descriptor is closed once every
    // piece is written.
    bool opened = false;
    OpenedFile open;
    std::vector<FilePiece> pieces;
    std::size_t pieces_written = 0;
  };

  const OpenedFile* WaitOpened(std::size_t index) override;
  const FilePiece* WaitPiece(std::size_t index, std::size_t piece) override;
  void Written(std::size_t index, std::size_t piece) override;
  void Fail(std::exception_ptr failure) override;

  struct PieceRef {
    std::size_t file = 0;
    std::size_t piece = 0;
  };
  struct PieceClaims {
    std::array<PieceRef, kPiecesInFlight> pieces;
    std::size_t count = 0;
  };

  // Opens the file and hands the pool the pieces there is room for.
  void Open(File& file);
  // Takes the next pieces in archive order while there is room and their
  // file is open, counting them in flight. The mutex is held.
  PieceClaims ClaimPieces();
  // Hands the claimed pieces to the pool; the mutex is not held. On the
  // calling thread, window events run between them when due. A failure to
  // hand one out gives up the packing.
  void StartPieces(const PieceClaims& claims, bool calling_thread);
  void CompressPiece(std::size_t index, std::size_t piece);
  // Records the first failure and stops everything that waits for pieces.
  void GiveUp(std::exception_ptr failure);
  // Lets pending window events run; calling thread only.
  void HandleEvents();
  // Microseconds until the next turn of event handling is due; calling
  // thread only.
  int64_t EventsDueInUs() const;
  // Returns once `done` holds, letting window events run whenever
  // kEventIntervalMs have passed since they last did, whether it waits or
  // not. The mutex is held while `done` is checked.
  template <typename Done>
  void WaitHandlingEvents(Done done);
  uint64_t ExpectedArchiveSize() const;

  CaptionHook set_caption_;
  std::vector<File> files_;
  int64_t last_events_us_ = 0;  // when window events last ran; calling thread only

  std::mutex mutex_;
  // For the writer: a file opened, a piece ready, a failure.
  std::condition_variable changed_;
  // For the calling thread: the next file to be opened, the writer done, no
  // job left running, a failure. Not every piece, so that it sleeps.
  std::condition_variable calling_thread_wake_;
  // The next piece to hand to the pool, in archive order: the calling thread
  // hands out pieces after opening a file, the writer as it frees room.
  std::size_t next_file_ = 0;
  std::size_t next_piece_ = 0;
  std::size_t pieces_in_flight_ = 0;
  std::size_t jobs_in_flight_ = 0;
  // Kept for the next piece: a compressor per worker that ran at once, and
  // the buffers of the pieces written.
  std::vector<std::unique_ptr<PieceCompressor>> idle_compressors_;
  std::vector<MappedBytes> idle_buffers_;
  bool writer_done_ = false;
  bool given_up_ = false;
  std::exception_ptr failure_;
};

}  // namespace app
