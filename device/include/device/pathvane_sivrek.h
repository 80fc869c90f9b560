// The device object: everything needed to talk to one connected Sivrek or
// Pathvane unit, the images of its memories, the lists fetched from the
// maker's web server, and the hooks through which it reports to a host.
//
// One operation runs at a time, on the main thread or on one worker thread.
// Reports reach the host's display objects only through the reporting
// operations, which hand the work to the main thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/journal/journal_records.h"
#include "device/memory/flash_map_structs.h"
#include "device/memory/position_records.h"
#include "device/protocol/pathvane_structs.h"
#include "device/protocol/sivrek_structs.h"
#include "device/server/server_lists.h"
#include "platform/datetime.h"
#include "platform/memory_stream.h"
#include "platform/net/http_client.h"
#include "platform/timing.h"
#include "platform/ui_services.h"
#include "service/rest_connection.h"
#include "service/secret_vault.h"

class TNorcom;

namespace pugi {
class xml_document;
}  // namespace pugi

namespace service {
class TNetHTTPClient;
class TIdFTP;
}  // namespace service

// The serial port shared by the device operations: the one installed by the
// most recently created device object that is still alive; null when none is.
TNorcom* Norcom();

inline constexpr std::size_t kCommandBufferSize = 16384;

class TPathvaneSivrek {
 public:
  // Create: all fields empty, a new serial port, the stopwatch running, the
  // web server address from the build settings.
  TPathvaneSivrek();
  // Destroy: disconnects, releases the serial port, `Rest` and everything
  // else the object owns; the borrowed hooks are left alone.
  virtual ~TPathvaneSivrek();
  TPathvaneSivrek(const TPathvaneSivrek&) = delete;
  TPathvaneSivrek& operator=(const TPathvaneSivrek&) = delete;

  // --- Driving journal (journal_*.cpp). Begin of the journal block.
  // A unit time stamp (UTC, two-digit year) into local time, correcting the
  // 1024-week rollover; the date bytes are rewritten when corrected.
  bool GoodDateTime(uint8_t& Year, uint8_t& Month, uint8_t& Day, uint8_t& Hour, uint8_t& Minute,
                    uint8_t& Second, TDateTime& DateTime);
  // Pairs the first logmax points into trips and legs, reports every
  // rejected point as a status line and fills LogData; the caller's points
  // are not changed.
  int32_t LogBookToLogData(const std::vector<LogBook>& lb, int32_t logmax);
  // Checks Pathvane trips one by one into LogData; returns the number accepted.
  // The date bytes of the records are rewritten when corrected.
  int32_t PathvaneTripsToLogData(std::vector<LOGPOS>& trips);
  // Reads the journal of the connected unit and fills LogData: the number of
  // trips, or -1 not a Tripbook unit, -2 EEPROM not loaded, -3 empty
  // journal, -4 flash map not loaded or the count does not fit the area,
  // -5 flash not read, -6 neither family, -100 uncorrectable rollover date.
  // IncludeAll reads every point slot of a Sivrek journal area, ordered by time.
  int32_t DownloadTripbook(bool IncludeAll);
  // The same from the unit (Source 0) or from the caller's images (any other
  // Source): FlashBuffer indexed by flash address, EeBuffer the EEPROM image.
  // Nothing outside the images is read; a journal beyond FlashBuffer is -5.
  int32_t DownloadTripbook(bool IncludeAll, uint8_t Source, std::span<const uint8_t> FlashBuffer,
                           std::span<const uint8_t> EeBuffer);
  // Percentage of the unit's journal memory in use, or -1; sets TripbookTrips,
  // TripbookFirstTrip, TripbookLastTrip and TripbookDaysLeft (-1: no estimate).
  // Leaves Date7168Bug, AutoAdjustDateTime, BadDate and GoodDate as they were.
  float TripbookUsage();
  // Empties the unit's journal by resetting its counters; the points stay in
  // the flash.
  bool DeleteTripbookData();
  // --- End of the journal block.

  // --- Status, progress and background work (callable from any thread,
  // except HideVisual/RestoreVisual: only by the thread running the operation).
  void ShowMemo(const std::string& S);
  // A memo line that says why the operation fails, right before it returns false.
  void ShowFailureMemo(const std::string& S);
  void AddStatus(const std::string& S);
  void StatusBeginUpdate();
  void StatusEndUpdate();
  void SetProgress(int64_t Value, int64_t Max);
  // Clears Cancelled and runs Work on the process-wide pool; an error from
  // Work leaves Error -99 and "TypeName: message" in ErrorString. OnDone is
  // posted to the main thread afterwards in every case.
  void RunAsync(std::function<void()> Work, std::function<void()> OnDone);
  void HideVisual();
  void RestoreVisual();

  // --- Stopping an operation (reporting.cpp). Some steps must not be stopped once begun:
  // a firmware installation from the moment the image lies in the unit's data flash until that
  // flash is written back and the unit restarted. While such a step runs, a stop asked for waits
  // and takes effect (Cancelled) when the step ends.
  //
  // Asks the running operation to stop: sets Cancelled, or, inside an unstoppable step,
  // remembers the request until the step ends. Any thread; hosts use this rather than setting
  // Cancelled themselves.
  void RequestCancel();
  // The running operation is inside an unstoppable step.
  bool CancelHeld() const { return FHeldSteps.load() > 0; }
  // Called on the operation's thread when the first unstoppable step begins (true) and when the
  // last one ends (false). Set by the host between operations; may be empty.
  std::function<void(bool Held)> OnCancelHeld;
  // An unstoppable step for as long as it lives (nestable). Begun, Cancelled is cleared and a
  // request that had already come is kept for the step's end.
  class UnstoppableStep {
   public:
    explicit UnstoppableStep(TPathvaneSivrek& device);
    ~UnstoppableStep();
    UnstoppableStep(const UnstoppableStep&) = delete;
    UnstoppableStep& operator=(const UnstoppableStep&) = delete;

   private:
    TPathvaneSivrek& device_;
  };

  // --- Position records: Pic32 floats, time stamps, record conversions, speed and
  // bearing codes, country lookup and one-line texts (device/position_*.h).
  static Pic32 FloatToPic32(float Value);
  static float Pic32ToFloat(const Pic32& Value);
  static bool TryPic32ToFloat(const Pic32& Value, float& AResult);
  static TimeStamp DateTimeToTimeStamp(TDateTime dt);
  static TDateTime TimeStampToDateTime(const TimeStamp& ts);
  static FileRecord KameraPosToFileRecord(const KameraPos& kp);
  static KameraPos FileRecordToKameraPos(const FileRecord& fr);
  static FileRecord MemPosToFileRecord(const MemPos& mp);
  static MemPos FileRecordToMemPos(const FileRecord& fr);
  static uint16_t DecodeSpeedbits(uint8_t data);
  static float BearingToDegrees(uint8_t charbear);
  static uint8_t GetXmlBearing(uint8_t b);
  static std::string BearingBitsToName(uint8_t Bearing);
  static bool PointInPoly(float Lat, float Lon, std::span<const float> LatArray,
                          std::span<const float> LonArray);
  static std::string GetCountry(float lat, float lon);
  static std::string DisplayCam(const FileRecord& CamPos);
  static std::string DisplayCam(const KameraPos& CamPos);
  // --- End of the position-record block.

  // --- Connection and identification (connect*.cpp, disconnect.cpp, baud.cpp). Begin of the
  // connection block.
  // Opens the port and identifies the unit; true when a unit of an allowed kind answered, and
  // true at once when already connected. On failure the three attach codes say which stage
  // failed (connect.cpp).
  bool Connect(bool LookForSivrek, bool LookForPathvane, bool LookForOldPathvane,
               bool IgnoreOldErrors);
  // Ends command mode as the unit's family expects and closes the port; true when the port
  // closed cleanly or nothing was connected.
  bool Disconnect();
  // Whether an accepted USB serial device is present (with SamePort: on the port of the last
  // connection). A port where an older Pathvane unit did not answer counts as absent until the
  // bus has been seen empty once.
  bool IsAttached(bool SamePort);
  // Opens a named port without any protocol; IsConnected is left as it is.
  bool DirectConnect(const std::string& comport, int32_t baudrate);
  bool DirectDisconnect();
  // The unit's serial number (1 when none can be had).
  uint64_t GetSerial();
  bool DeviceDriverOk();
  // The first standard line speed within 5 % of `baud`, or 0.
  static uint32_t GoodBaud(uint32_t baud);
  // `Test` lies within 0.95 x `Baud` ... 1.05 x `Baud`, both ends included.
  static bool NearBaud(uint32_t Test, uint32_t Baud);
  // --- End of the connection block.

  // --- Command framing and acknowledgement (command_*.cpp, sivrek_ack.cpp, waiting.cpp).
  // Building: AddSivrekCommand and AddPathvaneCommand start a new command in
  // UtBuffer, the others append. A command that would not fit the buffer is
  // refused when it is sent.
  void AddSivrekCommand(uint8_t ch);
  void AddSivrek24int(uint32_t n);
  void AddSivrek16int(uint16_t s);
  void AddSivrekChar(uint8_t ch);
  void AddSivrekData(const uint8_t* buffer, uint16_t size);
  void AddPathvaneCommand(uint8_t ch);
  void AddPathvaneByte(uint8_t ch);
  void AddPathvaneData(const uint8_t* buffer, uint16_t size);
  void AddPathvane24(uint32_t n);
  void AddPathvane16(uint16_t n);
  // Sending and receiving.
  bool SendCommand();
  bool SendPathvaneCommand();
  uint32_t ReceiveData(uint32_t Bytes);
  int32_t GetPathvaneAnswer(int32_t Bytes);
  bool GetSivrekAckNack(bool GetErrorStatus, bool ClearErrors, bool GetFromPort, uint8_t ch);
  bool SivrekAckIgnoreGPSUART(uint8_t ch);
  bool ClearSivrekNack();
  bool ClearRxBuffer(int32_t Save);
  uint8_t ReceiveChar();
  bool WaitForChar(uint8_t ch);
  void WaitMs(uint32_t ms);
  bool SendBuffer(const uint8_t* buffer, uint32_t numtosend);
  bool CatchMessage(uint8_t StartChar, uint16_t MessageLength, uint8_t* buffer, uint32_t TimeOut);
  bool Flush();
  bool SetTimeouts(uint32_t ReadIntervalTimeout, uint32_t ReadTotalTimeoutMultiplier,
                   uint32_t ReadTotalTimeoutConstant, uint32_t WriteTotalTimeoutMultiplier,
                   uint32_t WriteTotalTimeoutConstant);
  int32_t CharsInReceiveBuffer();
  void ClearReceiveBuffer();
  void SetBaud(int32_t Baud);
  static bool IsHex(uint8_t ch);
  // Pathvane address pointer and block size (commands E and H).
  bool SetPathvaneAddress(uint32_t Address);
  bool SetPathvaneBlockSize(uint16_t BlockSize);

  // --- Flash and RAM transfer (flash_read.cpp, flash_program.cpp, ram_read.cpp).
  // A unit whose page size is unknown (0) cannot be written in pages; ProgramFlash refuses it
  // with this code and text instead of cutting the range into pages.
  static constexpr int32_t kErrorPageSizeUnknown = -10;
  static constexpr const char* kPageSizeUnknownText =
      "Flashminnets sidstorlek är okänd, kan inte programmera";
  // A firmware installation that could not write back the data flash its image overwrote (the
  // unit went away, or did not come back from its restart): the flash from address 0 holds the
  // firmware image, or part of it, instead of the flash index and the data it covered.
  static constexpr int32_t kErrorFlashNotRestored = -11;
  static constexpr const char* kFlashNotRestoredText =
      "Flashminnet kunde inte återställas från säkerhetskopian";
  bool ReadFlash(uint32_t Address, uint32_t BytesToRead, uint8_t* buffer);
  bool ProgramFlash(int32_t Address, int32_t BytesToProgram, const uint8_t* buffer, bool Verify);
  bool ReadSivrekRamByte(uint32_t address, uint8_t& b);
  bool ReadSivrekRamWord(uint32_t address, uint16_t& b);
  bool ReadSivrekRamLongShort(uint32_t address, uint32_t& u);
  bool ReadSivrekRamLong(uint32_t address, uint32_t& u);
  bool ReadSivrekRamFloat(uint32_t address, float& f);
  bool ReadSivrekRamBuffer(uint32_t address, uint8_t* buffer, uint16_t size);

  // --- GPS receiver and radio module pass-through (gps_*.cpp, radio_module.cpp).
  // While the unit passes its link through, no unit command may be sent; the host speaks the
  // receiver's or the module's own protocol at GPSbaud or WIFIbaud. Leaving goes through the
  // 300-baud step.
  bool EnableGPS(bool ClearBuffer);
  bool DisableGPS();
  bool ResetGPS();
  // Sends S, "*", its checksum as two upper-case hex digits, CR LF.
  bool SendGPS(const std::string& S);
  bool ReceiveGPS(const std::string& Lookfor, std::string& Response, int32_t Maxwait);
  // Waits for a sentence that begins with Lookfor and has a correct checksum; with Glonass,
  // "$GN" sentences also match a pattern that begins with "$GP". A wrong or malformed checksum
  // ends the wait with false, the sentence in Response.
  bool ReceiveGPS(const std::string& Lookfor, std::string& Response, int32_t Maxwait, bool Glonass);
  // Field `Msg` of a sentence (0 = its name); empty past the last field.
  static std::string GetNMEA(const std::string& NMEA_Str, int32_t Msg);
  bool IdentifyGPS();
  bool GetGpsUpdateRate(bool JumpToGpsMode);
  bool ChangeBaudAndRate(int32_t new_baud, int32_t new_rate, bool JumpToGpsMode);
  bool EnableWifi();
  bool DisableWIFI();
  bool SendATcommand(const std::string& S, bool WaitForOK = false, uint32_t timeout = 1000);
  // Sends the bytes of Data as they are; false for more than the port's transmit buffer.
  bool SendString(const std::string& Data);
  // Waits for a CR LF terminated line that begins with LookFor; every line goes to the memo.
  bool GetATResponse(const std::string& LookFor, uint32_t timeout);

  // --- EEPROM images (eeprom_sivrek.cpp, eeprom_pathvane.cpp, eeprom_factory.cpp,
  // program_flash_data.cpp, bit_helpers.cpp). `source` 0 reads from the unit; any other value
  // takes the bytes from `buffer` (at least min(eepromsize, image size) bytes).
  bool LoadSivrekEE(bool Checksum);
  bool LoadSivrekEE(bool Checksum, uint8_t source, const uint8_t* buffer);
  bool SaveSivrekEE();
  void SivrekEEFactorySetting(bool area1, bool area2, bool area3, bool area4, bool area5,
                              bool area6);
  void SivrekEEFactorySetting(bool area1, bool area2, bool area3, bool area4, bool area5,
                              bool area6, bool SaveStuff);
  bool LoadPathvaneEE();
  bool LoadPathvaneEE(uint8_t source, const uint8_t* buffer);
  bool SavePathvaneEE();
  bool LoadSivrekProgramFlashData();
  bool StoreSivrekProgramFlashData(const uint8_t* buffer, uint8_t block);
  static bool GetBit(uint32_t aValue, uint8_t Bit);
  static uint32_t SetBit(uint32_t aValue, uint8_t Bit);
  static uint32_t ClearBit(uint32_t aValue, uint8_t Bit);
  static uint32_t UpdateBit(uint32_t aValue, uint8_t Bit, bool NewValue);

  // --- Chunked transfer to the support service and the FTP connection
  // (chunked_transfer.cpp, ftp_connection.cpp). The stream stays the
  // caller's; both uploads run entirely on the calling thread.
  //
  // Largest amount of data sent in one UploadChunk call.
  static constexpr int64_t ChunkSize = 4194304;
  // (bytes sent so far, total bytes); called on the uploading thread.
  using TUploadProgress = std::function<void(int64_t Sent, int64_t Total)>;
  // The whole stream, from its first byte, in one Upload call; the server's
  // answer. False at once without Rest or Stream. Errors of the service
  // client reach the caller.
  bool Upload(const std::string& Filename, platform::MemoryStream* Stream);
  // The stream, from its first byte, in UploadChunk calls of at most
  // ChunkSize bytes, with AOnProgress (may be empty) at (0, Total) and after
  // every accepted chunk. False at once without Rest or Stream, and as soon
  // as the server refuses a chunk. Offsets are 32-bit: the caller keeps the
  // stream shorter than 2 GiB (a longer one is refused with an error).
  bool UploadLarge(const std::string& Filename, platform::MemoryStream* Stream,
                   const TUploadProgress& AOnProgress);
  // Connects `ftp` (explicit TLS required, passive mode) to the FTP host of
  // the secret vault with the user name and password stored under AUser and
  // APassword; whether it is connected afterwards. False without `ftp`.
  bool ConnectFTP(TSecretId AUser, TSecretId APassword);
  bool ConnectQuillon();

  // --- Server content: catalogues, firmware and databases from the maker's web server
  // (catalogue_*.cpp, web_auth.cpp, firmware_*.cpp, restart_unit.cpp, database_*.cpp).
  //
  // Fetches "sivrek.txt" once in the life of the object; on failure ErrorString says why.
  bool LoadSivrekTxt();
  // Drops the catalogue held, so that the next LoadSivrekTxt asks the web server again: a host
  // whose user asks for the list afresh must not be shown the one fetched earlier.
  void ForgetSivrekTxt();
  // The loaded catalogue has "MIN_VER", "CURRENT_VER" and "DB" lines.
  bool SivrekTxtComplete();
  // Replaces sl by its trimmed lines without comments; false (and sl emptied) when none is left.
  static bool CleanStringList(std::optional<std::vector<std::string>>& sl);
  // The next line at or after `line` whose key is ToFind; Found is its value, `line` the index
  // after it. False (Found empty, `line` the line count) when there is none.
  bool FindInSivrekTxt(const std::string& ToFind, int32_t& line, std::string& Found);
  // Two hexadecimal digits of Text at `index`, which advances by 2. Anything else raises
  // ConvertError (device/convert_error.h).
  static uint8_t SivrekTxtByte(int32_t& index, const std::string& Text);
  // One line of "quillon/fw.txt": VerHi,VerLo,HWID,Serial,Filename.
  static bool DecodeLine(const std::string& S, uint8_t& VerHi, uint8_t& VerLo, uint8_t& HWID,
                         uint64_t& Serial, std::string& Filename);
  // Answers the HTTP client's requests for credentials of the protected areas, for the web
  // server's own https host only.
  void NetHTTPClient1AuthEvent(const platform::HttpClient* Sender,
                               platform::AuthTarget AnAuthTarget, const std::string& ARealm,
                               const std::string& AURL, std::string& AUserName,
                               std::string& APassword, bool& AbortAuth,
                               platform::AuthPersistence& Persistence);
  // 1 acceptable, 0 not, -1 not a Sivrek, -2 no REST connection, -3 the call failed.
  int32_t CheckSivrekFirmwareVersion();
  bool DownloadFirmwareList();
  // Installs firmware entry StringIndex. Once the image lies in the data flash, the rest (the
  // restarts and the write-back of the flash the image covered) is one unstoppable step; a unit
  // that refuses the restart gets its backup back; a backup that cannot be written back (the
  // unit gone, or not back from its restart) leaves kErrorFlashNotRestored.
  bool InstallFirmware(int32_t StringIndex);
  bool RestartUnit();
  bool DownloadDatabaseList(bool Download);
  bool DownloadDatabase(int32_t DB);
  // MS-DOS date (high 16 bits) and time (low 16 bits); raises platform::DateError when invalid.
  static TDateTime ZipFileDateToDateTime(uint32_t ZipFileDate);
  // Date of the current database from the service; 31 December 1899 without Rest.
  TDateTime DatabaseDate();

  // --- Host hooks. Memo, Bar and Status are read afresh by closures that run
  // later on the main thread, while the operation's thread may switch them
  // (HideVisual), so they are atomic pointers. All hooks except Rest are
  // borrowed and never released here.
  std::atomic<bool> Cancelled{false};
  std::atomic<platform::TextView*> Memo{nullptr};
  std::atomic<platform::ProgressBar*> Bar{nullptr};
  service::TNetHTTPClient* Http = nullptr;
  std::atomic<platform::StringList*> Status{nullptr};
  service::TIdFTP* ftp = nullptr;
  std::unique_ptr<service::TDSRestConnection> Rest;  // owned once assigned
  platform::TextView* MemoT = nullptr;
  platform::ProgressBar* BarT = nullptr;
  platform::StringList* StatusT = nullptr;

  // --- Unit identity and kind.
  bool IsConnected = false;
  bool IsSivrek = false;
  bool IsPathvane = false;
  bool IsTripbook = false;
  bool IsGPSTalkCapable = false;
  bool IsPayStation = false;
  bool IsCam = false;
  bool IsGPRS = false;
  bool IsWIFI = false;
  bool IsPic32 = false;
  bool IsBLE = false;
  bool IsFirmwareUpdateable = false;
  bool IsFlashChecksum = false;
  int32_t IsModel = 0;  // 0 = not determined
  uint32_t init_bps = 0;

  // --- Journal summary.
  // The latest journal entry in UTC, as the unit's clock keeps it; NoJournalEntry() when the
  // unit has none (or its stored date is no date).
  TDateTime LatestLogg = 0;
  static TDateTime NoJournalEntry();
  bool HasLatestLogg() const { return LatestLogg != NoJournalEntry(); }
  TDateTime TripbookFirstTrip = 0;
  TDateTime TripbookLastTrip = 0;
  int32_t TripbookTrips = 0;
  int32_t TripbookDaysLeft = 0;

  // --- Command buffers: fixed, so framing and receiving need no allocation.
  std::array<uint8_t, kCommandBufferSize> UtBuffer{};
  std::array<uint8_t, kCommandBufferSize> InBuffer{};
  uint16_t UtBufferPtr = 0;

  // --- Errors and diagnostics.
  std::string ErrorString;
  int32_t Error = 0;  // 0 = none; -99 = error caught by RunAsync
  uint8_t ErrorChar = 0;
  SivrekErrorFlagsType SivrekErrorFlags{};
  int32_t GPSUARTErrors = 0;
  int32_t FlashReadChunks = 0;
  int32_t SivrekAttachError = 0;
  int32_t PathvaneAttachError = 0;
  int32_t GeneralAttachError = 0;

  // --- Port and unit description.
  std::string Portname;
  std::string LastPortname;
  std::string AttachedPort;
  std::string MemoryTypeString;
  std::string UnitNameString;
  std::string UnitVersionString;
  std::string VersionType;
  uint16_t pagesize = 0;
  uint32_t pages = 0;
  uint32_t flashsize = 0;   // bytes
  uint16_t eepromsize = 0;  // bytes

  // --- Identification and memory images.
  SIVREK_TYPE Sivrek_Type{};
  PATHVANEEE_STRUCT PathvaneEE{};
  EEPROM_data SivrekEE{};
  BL Sivrek300{};
  uint8_t VerLo = 0;
  uint8_t VerHi = 0;

  // --- Date correction.
  bool Date7168Bug = false;
  bool AutoAdjustDateTime = false;
  TDateTime BadDate = 0;
  TDateTime GoodDate = 0;

  // --- GPS receiver and radio module.
  int32_t GPSbaud = 0;
  int32_t WIFIbaud = 0;
  std::string AT_Result;  // bytes of the last AT answer
  std::string GPSInfoString;

  // --- Journal data.
  std::vector<TripbookDataStruct> LogData;
  std::vector<LogBook> lb;
  uint32_t lb_size = 0;

  // --- Connection bookkeeping and configuration.
  std::vector<std::string> BannedList;  // port paths on which a unit did not answer
  std::string WebServer;                // base URL, ending in "/"
  CFG Pathvane_Config{};

  // --- Server lists.
  int32_t NumFW = 0;
  bool FirmwareListUsed = false;
  std::vector<FirmwareListStruct> FirmwareList;
  bool DatabaseListUsed = false;
  std::vector<DatabaseListStruct> DatabaseList;
  int32_t NumDB = 0;
  std::vector<FileRecord> PersonalCamList;
  bool PersonalCamListUsed = false;
  int32_t NumPC = 0;
  int32_t NumBadPC = 0;
  int32_t NumCam = 0;
  bool SivrekTxt_Loaded = false;
  std::optional<std::vector<std::string>> sivrektxt;  // absent until a catalogue is loaded

  // --- Flash map.
  std::array<FlashMapEntry, kFlashIndexMaxEntries> SivrekFlashMap{};
  uint8_t SivrekFlashRecords = 0;
  uint32_t SivrekFlashFreeMemory = 0;
  uint32_t SivrekFlashFirstFree = 0;
  SivrekFlashRecordStruct SivrekFlashRecord{};

  // --- Flash map and flash content check (flash_map_*.cpp, flash_check*.cpp).
  // Begin of the flash map block. Images are spans whose offset is the flash
  // address; nothing here reads or writes outside the span. Failures leave
  // Error -8 and a text in ErrorString unless a comment says otherwise.
  //
  // Loads and validates the flash index: Source 0 reads it from the unit,
  // any other Source takes the first 162 bytes of Buffer. Verbose lists the
  // areas to the memo. False without a message for a unit that is not a Sivrek.
  bool LoadSivrekFlashMap(uint8_t Source, std::span<const uint8_t> Buffer, bool Verbose = false);
  // Writes the in-use map entries as a flash index into Buffer and reloads it.
  bool SaveSivrekFlashMap(std::span<uint8_t> Buffer);
  // Lists one area to the memo (five lines, or one when it is absent).
  void ShowMapDataStruct(const std::string& Name, const MapDataStruct& MapData);
  // Removes every area of type rec from an image of memsize bytes and moves
  // the areas above it down over the gap; the journal stays. False without a
  // message when no area has that type.
  bool RemoveSivrekFlashRecord(std::span<uint8_t> buffer, uint8_t rec, uint32_t memsize);
  // One past the highest Stop of the image's areas other than the journal.
  uint32_t FindSivrekFlashTopAddress(std::span<const uint8_t> buffer);
  // Grows the camera area of an image by num erased 10-byte slots and moves
  // the areas above it up; the journal stays.
  bool ReserveSivrekSpeedcamMemory(std::span<uint8_t> buffer, int32_t num, uint32_t memsize);
  // Reads the used parts of the unit's flash into buffer at their addresses.
  bool LoadUsedFlash(std::span<uint8_t> buffer);
  // Checks a database image (Sivrek areas, or a Pathvane header and
  // positions) and stops at the first fault. UseSivrekEE also requires room
  // for PersonalCamPos personal positions in the camera area.
  bool CheckFlash(std::span<const uint8_t> buffer, bool UseSivrekEE, bool Verbose = false);
  // --- End of the flash map block.

  // --- Speed types and sounds of a Sivrek unit (speed_type.cpp, play_sound.cpp).
  // Fills SivrekSpeedType from the unit's answer; false (SivrekSpeedType unchanged) for a
  // unit that is not a Sivrek, a short answer or a refusal.
  bool SpeedTypeToSpeedLimit(uint16_t SpeedType);
  // Plays sound number `sound`; true when the unit acknowledges.
  bool PlaySound(uint8_t sound);

  // --- Personal positions (personal_positions*.cpp). Begin of the personal positions block.
  // Refusal of an EEPROM image shorter than the unit's EEPROM (Error -8).
  static constexpr const char* kShortEepromImageText = "EEPROM-bilden är för kort";
  // Fills PersonalCamList with the unit's personal positions: source 0 reads the connected
  // unit, any other source takes the images (offsets equal addresses; flash at least as long
  // as the records read, eeprom at least as long as the unit's EEPROM). Positions with
  // impossible coordinates are counted in NumBadPC and left out. After a failure the list is
  // empty. Read from a Pathvane unit, a configuration block that does not fit the unit is
  // rewritten with defaults and an empty position memory, and the result is false.
  bool GetPersonalCams(uint8_t source, std::span<const uint8_t> flash = {},
                       std::span<const uint8_t> eeprom = {});
  // Whether a Pathvane configuration block does not fit the connected unit (IsModel), so
  // that GetPersonalCams from the unit rewrites it with defaults and an empty position memory;
  // on models 0 and 1 after probing the memory size, which programs kPathvaneProbeLength
  // bytes at kPathvaneProbeLow and at kPathvaneProbeHigh.
  bool PathvaneConfigNeedsReset(const CFG& config) const;
  static constexpr uint32_t kPathvaneProbeLow = 0x7FE0;
  static constexpr uint32_t kPathvaneProbeHigh = 0xFFE0;
  static constexpr uint16_t kPathvaneProbeLength = 32;
  // A new stream (the caller's) with the 330 raw bytes of every list entry in use, positioned
  // at 0; true when at least one was written. False without a stream for an empty list.
  bool PersonalCamToStream(std::unique_ptr<platform::MemoryStream>& Stream);
  // Builds the list as a KML 2.0 document in xml and saves it as Filename (UTF-8) whole
  // (platform/whole_file.h); the document is emptied afterwards. False with a text in
  // ErrorString when the file cannot be written, and then an earlier file is as it was.
  bool PersonalCamToKML(const std::string& Filename, pugi::xml_document& xml);
  // The KML 2.0 document of the first NumPC list entries, in xml (emptied first).
  void BuildPersonalCamKML(pugi::xml_document& xml) const;
  // --- End of the personal positions block.

  // --- Database installation (database_install*.cpp, database_info.cpp). Begin of the
  // installation block. StringIndex selects an entry of DatabaseList (0 ... NumDB - 1).
  //
  // Installs a downloaded database: IncludePersonalCams carries the entries of PersonalCamList
  // in use into the image, PersonalCams reserves that many more empty position slots (Sivrek
  // units with the camera function). The Sivrek EEPROM gets the database date, the format
  // version and the personal position count; the image is then programmed from address 0.
  // The entry's image, TopAddress and memsize describe the grown image afterwards. Refusals
  // are shown in the memo; true when the unit has been programmed.
  bool InstallDatabase(int32_t StringIndex, bool IncludePersonalCams, uint16_t PersonalCams);
  // Shows how many speed cameras of the database lie in each country. False with
  // "Bad StringIndex" for an index outside the list.
  bool DatabaseInfo(int32_t StringIndex);
  // Whether the areas in the connected Sivrek unit's flash index are those that a "DB" line of
  // the catalogue made for the unit (options and firmware version, format up to 6.2) requires:
  // every required area type present and, unless Relaxed, no other type (the unit's journal
  // area, which installations keep, is not counted as another). Pathvane units pass.
  // False when not connected, when the catalogue or the index cannot be loaded (ErrorString
  // says why) or when no line fits; a line with a pair that is not hexadecimal raises
  // ConvertError (installed_areas.cpp).
  bool VerifyInstalledMemoryAreas(bool Relaxed);
  // --- End of the installation block.

  // --- Remaining fields.
  SpeedTypeStruct SivrekSpeedType;
  uint8_t MainProgram = 0;  // set by the host (this program: 4)
  int32_t GpsUpdateRate = 0;
  D18 Pathvane_Type{};
  int32_t MaxCam = 0;
  bool GoodFlashMap = false;

 private:
  // Protocol internals (see the framing and flash files).
  bool FCommandOverflow = false;  // the command being built did not fit UtBuffer
  bool ReadSivrekFlash(uint32_t Address, uint32_t BytesToRead, uint8_t* buffer);
  bool ReadPathvaneFlash(uint32_t Address, uint32_t BytesToRead, uint8_t* buffer,
                         bool report_progress);
  bool ProgramSivrekFlash(uint32_t Address, uint32_t BytesToProgram, const uint8_t* buffer);
  bool ProgramPathvaneFlash(uint32_t Address, uint32_t BytesToProgram, const uint8_t* buffer);
  bool AppendToCommand(const uint8_t* bytes, size_t count);
  // Flash map internals (flash_map_*.cpp).
  // Steps of the load after the header: validates Entries (type, Start, Stop,
  // Records; InUse and Index are ignored) and makes them the map.
  bool ApplySivrekFlashIndex(std::span<const FlashMapEntry> Entries, bool Verbose);
  bool FailFlashMap(const std::string& Text);
  bool CheckSivrekFlash(std::span<const uint8_t> buffer, bool UseSivrekEE, bool Verbose);
  bool CheckPathvaneFlash(std::span<const uint8_t> buffer);
  // Personal positions internals (personal_positions*.cpp).
  bool GetSivrekPersonalCams(uint8_t source, std::span<const uint8_t> flash,
                             std::span<const uint8_t> eeprom);
  bool GetPathvanePersonalCams(uint8_t source, std::span<const uint8_t> flash);
  // False when the unit's configuration block had to be rewritten.
  bool PathvaneConfigFitsUnit();
  // 1 (32 KiB) or 2 (64 KiB) by writing and reading back the memory's top; current when the
  // answer is neither.
  uint8_t ProbePathvaneMemoryType(uint8_t current);
  // length bytes from address: read from the unit (source 0) or taken from flash, refused when
  // they lie outside it.
  bool TakeFlashBytes(uint8_t source, std::span<const uint8_t> flash, uint32_t address,
                      uint32_t length, std::vector<uint8_t>& bytes);
  // Installation internals (database_install*.cpp).
  // A downloaded entry whose buffer has its whole room; false with a message otherwise.
  bool PrepareDatabaseImage(DatabaseListStruct& entry);
  // The first NumPC entries of PersonalCamList that are in use, in order.
  std::vector<FileRecord> PersonalCamsInUse() const;
  bool InstallSivrekDatabase(DatabaseListStruct& entry, bool IncludePersonalCams,
                             uint16_t PersonalCams);
  bool InstallPathvaneDatabase(DatabaseListStruct& entry, bool IncludePersonalCams);
  // The journal area of the connected unit's own flash index (none when the index is not valid
  // or has no journal); false when the index cannot be read.
  bool ReadUnitJournalArea(std::optional<MapDataStruct>& journal);
  // Puts `journal` into the image's flash index in place of any journal area of its own; false
  // when the index has no entry left for it or the result is not a valid index.
  bool CarryJournalArea(std::span<uint8_t> image, const MapDataStruct& journal);

  platform::Stopwatch FBarSW;  // time since the last progress update passed on
  // Unstoppable steps running, and a stop asked for during them (reporting.cpp).
  std::mutex FCancelLock;
  std::atomic<int> FHeldSteps{0};
  bool FCancelPending = false;
  std::unique_ptr<TNorcom> FSerialPort;  // the port this object created
};
