#pragma once

// The headless device of the shared fixture, and a temporary data folder registered with a directory
// loader that the texture manager finds files through.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/DirLoader.h"
#include "render/TextureManager.h"
#include "support/DeviceFixture.h"
#include "support/TempDir.h"

class RenderTest : public skerrow::test::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        loader = std::make_unique<CDirLoader>();
        SetTextureDirLoader(loader.get());
    }

    void TearDown() override {
        ReleaseAllTextures();
        SetTextureDirLoader(nullptr);
        loader.reset();
        DeviceTest::TearDown();
    }

    // Writes files under the data folder, then (re)registers the folder.
    void Write(const std::string& relative, const std::string& bytes) { dir.Write(relative, bytes); }
    void Register() {
        if (loader->IsDirectoryRegistered(dir.Str()))
            loader->RescanDirectory(dir.Str(), true);
        else
            loader->AddDirectory(dir.Str(), true);
    }

    skerrow::test::TempDir dir;
    std::unique_ptr<CDirLoader> loader;
};
