/*
 * Declares one factory per container; each builds that container's scanner and passes firstOffset
 * on to the BoundaryScanner base.
 */
#pragma once
// The scanner of each container; BoundaryScanner::create chooses.

#include "boundary_scanner.h"

#include <cstdint>
#include <memory>

namespace qv::recording {

// MP3 and ADTS share one frame scanner and differ only in header parser and header size, 4 versus
// 7 bytes.
std::unique_ptr<BoundaryScanner> makeMp3Scanner(std::uint64_t firstOffset);
std::unique_ptr<BoundaryScanner> makeAdtsScanner(std::uint64_t firstOffset);
std::unique_ptr<BoundaryScanner> makeTsScanner(std::uint64_t firstOffset);
std::unique_ptr<BoundaryScanner> makeOggScanner(std::uint64_t firstOffset);
std::unique_ptr<BoundaryScanner> makeFlacScanner(std::uint64_t firstOffset);

}  // namespace qv::recording
