// Status lines of the journal conversion. Each text is followed directly by
// the record number, except the two with "%d", which take it in that place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace journal_texts {

// Sivrek journal points.
inline constexpr std::string_view kStartExpected = "Förväntad startpunkt på post %d ej funnen.";
inline constexpr std::string_view kBadStartPosition = "Ogiltiga startkoordinater på post ";
inline constexpr std::string_view kTripMeterNaN =
    "NAN (Not a number) upptäckt på trippmätaren på post ";
inline constexpr std::string_view kBadStartTime = "Ogiltig tidsstämpel upptäckt på post ";
inline constexpr std::string_view kStartBeforePreviousEnd =
    "Föregående post har senare tidsstämpel än post ";
inline constexpr std::string_view kBadEndPosition = "ogiltiga slutkoordinater på post ";
inline constexpr std::string_view kBadEndTime = "Ogiltig tidsstämpel på post ";
inline constexpr std::string_view kExtraEnd =
    "Oväntad ytterligare slutpunkt efter tidigare slutpunkt på post ";
inline constexpr std::string_view kStartAfterEnd =
    "tidsstämpel på startpunkt ligger senare i tid än slutpunkt på post ";
inline constexpr std::string_view kShorterThanStraightLine =
    "körsträckan är kortare än fågelvägen mellan start och slutpunkt på post ";
inline constexpr std::string_view kDistanceNotPositive =
    "Körsträckan är noll eller negativ på post ";
inline constexpr std::string_view kDoubledPassagePoint = "Dubbellagrad passagepunkt på post ";
inline constexpr std::string_view kBackupEndPoint =
    "Backup-slutpunkt, kontrollera körjournal på post ";

// Pathvane trips.
inline constexpr std::string_view kTripBadStartPosition = "ogiltiga startkoordinater på post ";
inline constexpr std::string_view kTripBadStopPosition = "ogiltiga slutkoordinater på post ";
inline constexpr std::string_view kTripBadStartTime = "ogiltig start tidsstämpel på post ";
inline constexpr std::string_view kTripBadStopTime = "ogiltig slut tidsstämpel på post ";
inline constexpr std::string_view kTripDistanceNaN =
    "NAN (not a number) upptäckt på trippmätaren på post ";
inline constexpr std::string_view kTripStartAfterStop =
    "Tidsstämpeln för starttid är senare än sluttid på post ";
inline constexpr std::string_view kTripStartBeforePrevious =
    "Tidstämpeln för startpunkt på post %d ligger före föregående tidsstämpel";
inline constexpr std::string_view kTripStraightLineLonger =
    "Avståndet fågelvägen mellan start och slutpunkt är längre än trippmätaren på post ";
inline constexpr std::string_view kTripDistanceNotPositive =
    "Trippmätaren är noll eller negativ på post ";

// The text with the record number in decimal: in place of "%d" when the
// text has one, otherwise appended. No locale is involved.
std::string WithRecordNumber(std::string_view text, int32_t record);

}  // namespace journal_texts
