// The code patches through the Windows code seam: game code in read-only executable pages is
// made writable, patched and given its protection back, and the unload gives it its own bytes
// back; the respawn cell lives on the process heap.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host_code.h"
#include "tweaks/code_patches.h"

namespace {

constexpr size_t gameImageSize = 0x210000;

DWORD protectionAt(const void* address) {
  MEMORY_BASIC_INFORMATION info;
  return VirtualQuery(address, &info, sizeof info) == sizeof info ? info.Protect : 0;
}

TEST(CodePatchesUnderWine, PatchReadOnlyCodeAndGiveItsProtectionBack) {
  auto* image = static_cast<uint8_t*>(VirtualAlloc(nullptr, gameImageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(image, nullptr);
  std::memset(image, 0xCC, gameImageSize);
  const uint8_t nearJump[] = {0x0F, 0x85, 0xF7, 0x00, 0x00, 0x00};
  std::memcpy(image + 0x20C925, nearJump, sizeof nearJump);
  image[0x20D143] = 0x75, image[0x20D144] = 0x41;
  image[0x20A563] = 0x75, image[0x20A564] = 0x3E;
  image[0x20A595] = 0x75, image[0x20A596] = 0x0C;
  const uint8_t respawnLoad[] = {0xD9, 0x05, 0xC4, 0xA0, 0x60, 0x00};  // fld dword ptr [0x0060A0C4]
  std::memcpy(image + 0x20A675, respawnLoad, sizeof respawnLoad);
  std::vector<uint8_t> pristine(image, image + gameImageSize);
  DWORD previous;
  ASSERT_TRUE(VirtualProtect(image, gameImageSize, PAGE_EXECUTE_READ, &previous));
  overrideHostBase(reinterpret_cast<uintptr_t>(image));

  tweaks.practiceMusic = true;
  practiceMusicClicked();
  EXPECT_TRUE(tweaks.practiceMusicPatched);
  for (uint32_t offset : {0x20C925u, 0x20C92Au, 0x20D143u, 0x20D144u, 0x20A563u, 0x20A596u})
    EXPECT_EQ(image[offset], 0x90) << std::hex << offset;
  EXPECT_EQ(protectionAt(image + 0x20C925), static_cast<DWORD>(PAGE_EXECUTE_READ));
  tweaks.practiceMusic = false;
  practiceMusicClicked();
  EXPECT_FALSE(tweaks.practiceMusicPatched);
  EXPECT_EQ(std::memcmp(image + 0x20C925, nearJump, sizeof nearJump), 0);
  EXPECT_EQ(image[0x20A596], 0x0C);

  tweaks.fastRespawn = true;
  fastRespawnClicked();
  ASSERT_TRUE(tweaks.respawnRedirected);
  uint32_t operand;
  std::memcpy(&operand, image + 0x20A677, sizeof operand);
  EXPECT_EQ(operand, reinterpret_cast<uintptr_t>(tweaks.respawnCell));
  EXPECT_EQ(*tweaks.respawnCell, 0.0f);
  EXPECT_EQ(protectionAt(image + 0x20A677), static_cast<DWORD>(PAGE_EXECUTE_READ));
  EXPECT_NE(HeapValidate(GetProcessHeap(), 0, tweaks.respawnCell), 0) << "a block of the process heap";

  // The unload: the game's own bytes back everywhere, the protection as it was.
  tweaks.practiceMusic = true;
  practiceMusicClicked();
  ASSERT_TRUE(tweaks.practiceMusicPatched);
  revertCodePatches();
  EXPECT_FALSE(tweaks.respawnRedirected);
  EXPECT_FALSE(tweaks.practiceMusicPatched);
  EXPECT_TRUE(std::equal(pristine.begin(), pristine.end(), image)) << "the image differs from the game's";
  EXPECT_EQ(protectionAt(image + 0x20A677), static_cast<DWORD>(PAGE_EXECUTE_READ));

  overrideHostBase(0);
  VirtualFree(image, 0, MEM_RELEASE);
}

}  // namespace
