#pragma once

#include "TextSession.h"
#include "map/DriveMap.h"
#include "results/ReportedRun.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where each drive's map goes: the file given, or with a trailing '/' (or a folder that exists)
// one file per drive in that folder, named as --log-dir names logs but ending in ".svg". A file
// is PNG where its name ends in ".png", in either case, else SVG.
std::vector<std::string> mapPaths(const std::string& argument,
                                  const std::vector<DriveDescription>& drives);

// The drive maps of a command line's run: opened before the runs, so that a map that cannot be
// written stops them from starting, and written once they have ended.
class MapFiles {
public:
    // False, with why told to say, when a map's file or folder cannot be made, or a file's name
    // ends neither in .svg nor in .png.
    bool open(const std::string& argument, const std::vector<DriveDescription>& drives,
              const std::function<void(const std::string&)>& say);
    // False, with why told to say, when a map could not be written in full.
    bool write(const std::vector<std::unique_ptr<TextSession>>& tests,
               const std::function<void(const std::string&)>& say);

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::vector<std::string> paths_;
    std::vector<std::unique_ptr<std::FILE, Closer>> files_;
};
