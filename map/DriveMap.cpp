#include "DriveMap.h"

std::string driveMapSvg(const MapSubject& subject, MapTheme theme) {
    const char* background = theme == MapTheme::Dark ? "#202124" : "#ffffff";
    const char* ink = theme == MapTheme::Dark ? "#e8eaed" : "#202124";
    return std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 960 540">)") +
           R"(<rect width="960" height="540" fill=")" + background + R"("/>)" +
           R"(<text x="16" y="28" font-family="sans-serif" font-size="16" fill=")" + ink + R"(">)" +
           subject.heading + "</text></svg>\n";
}
