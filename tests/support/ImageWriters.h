#pragma once

// The image writers of the writers library (tools/writers), under the names the tests use.

#include "writers/ImageWriters.h"

namespace skerrow::test {

using writers::AsString;
using writers::DdsKind;
using writers::DdsPixelFormat;
using writers::MakeDds;
using writers::MakeTga;
using writers::PutLE32;

}  // namespace skerrow::test
