/*
 * Finds where a file's or a root folder's clusters lie on its volume by asking the file system for
 * retrieval pointers. retrievalPointers makes one request from a starting cluster into a 64 KiB
 * buffer and returns the call's result and the bytes written. clusterMapOf repeats that request,
 * moving the start forward each time the system reports more data, and joins the extents it
 * parses. rootClusterMapAnswer makes a single request for a folder and leaves
 * parseRetrievalPointers or clusterMapAnswerOf to judge the answer.
 */
#include "ClusterMap.h"

#include "Wide.h"

#include <winioctl.h>

namespace {

// Room for 4095 runs an answer: a file with more is asked again from where the answer ended.
constexpr DWORD AnswerBytes = 64 * 1024;

// Result of one request: success, the error that came with it, and how many bytes of the buffer
// hold the answer.
struct Answer {
    bool succeeded = false;
    DWORD error = ERROR_SUCCESS;
    DWORD bytes = 0;
};

Answer retrievalPointers(HANDLE handle, std::int64_t startingVcn,
                         std::vector<std::uint8_t>& buffer) {
    STARTING_VCN_INPUT_BUFFER from{};
    from.StartingVcn.QuadPart = startingVcn;
    // The buffer is resized and zeroed on every request, so nothing from an earlier answer is left
    // in it.
    buffer.assign(AnswerBytes, 0);
    Answer answer;
    answer.succeeded = DeviceIoControl(handle, FSCTL_GET_RETRIEVAL_POINTERS, &from, sizeof from,
                                       buffer.data(), AnswerBytes, &answer.bytes, nullptr);
    // The error is read right after the call, before any other call can replace it.
    answer.error = answer.succeeded ? ERROR_SUCCESS : GetLastError();
    return answer;
}

} // namespace

std::optional<std::vector<VolumeExtent>> clusterMapOf(HANDLE file, std::int64_t clusterBytes) {
    std::vector<VolumeExtent> extents;
    std::vector<std::uint8_t> buffer;
    for (std::int64_t vcn = 0;;) {
        const Answer answer = retrievalPointers(file, vcn, buffer);
        // ERROR_MORE_DATA is not a failure: the buffer filled up and holds a part of the map.
        if (!answer.succeeded && answer.error != ERROR_MORE_DATA) {
            return std::nullopt;
        }
        const std::optional<ClusterRuns> runs =
            parseRetrievalPointers(buffer.data(), answer.bytes, vcn, clusterBytes);
        // A part that ends where it began would ask for the same range again and never finish, so
        // it counts as no map.
        if (!runs || runs->nextVcn == vcn) {
            return std::nullopt;
        }
        extents.insert(extents.end(), runs->extents.begin(), runs->extents.end());
        // Only a request that fully succeeds ends the loop. One that ended with ERROR_MORE_DATA
        // goes on from nextVcn.
        if (answer.succeeded) {
            return extents;
        }
        vcn = runs->nextVcn;
    }
}

// The folder is opened to read its attributes only: asking where its clusters lie writes nothing.
ClusterMapAnswer rootClusterMapAnswer(const std::string& root, std::int64_t clusterBytes) {
    const HANDLE folder = CreateFileW(wide(root).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return ClusterMapAnswer::NoMap;
    }
    std::vector<std::uint8_t> buffer;
    const Answer answer = retrievalPointers(folder, 0, buffer);
    // The handle is closed before the answer is judged, since the answer is already in the buffer.
    CloseHandle(folder);
    return clusterMapAnswerOf(answer.succeeded, answer.error, buffer.data(), answer.bytes,
                              clusterBytes);
}
