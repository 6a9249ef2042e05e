// The engine as the page calls it: a WebAssembly reactor (no main) with one
// entry, kelvara_answer, which takes a JSON request and gives back the JSON
// answer (kelvara/request.h says what both hold). A new analysis in the page
// is a new request, not a new export.
//
// The page writes the request's UTF-8 text into memory it gets from
// kelvara_alloc, calls kelvara_answer, reads the NUL-terminated answer at the
// pointer returned and hands both blocks back to kelvara_free.

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kelvara/request.h"

extern "C" {

// A block of `size` bytes for the page to write into, or null.
__attribute__((export_name("kelvara_alloc"))) char* KelvaraAlloc(std::size_t size) {
    return static_cast<char*>(std::malloc(size == 0 ? 1 : size));
}

__attribute__((export_name("kelvara_free"))) void KelvaraFree(char* block) {
    std::free(block);
}

// The answer to the `length` bytes of request at `request`, NUL-terminated
// (JSON escapes every control character, so it holds no NUL), in a block for
// kelvara_free; null when memory ran out.
__attribute__((export_name("kelvara_answer"))) char* KelvaraAnswer(const char* request,
                                                                   std::size_t length) {
    const std::string answer = kelvara::AnswerRequest(std::string_view(request, length));
    char* block = static_cast<char*>(std::malloc(answer.size() + 1));
    if (block != nullptr) {
        std::memcpy(block, answer.c_str(), answer.size() + 1);
    }
    return block;
}

}  // extern "C"
