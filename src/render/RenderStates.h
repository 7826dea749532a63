#pragma once

// The device-state names that material scripts and material configuration files may use, the default
// state set that leaving a script restores, and the lookups over them. Every table lives once, below,
// as data; the lookups, the default set and the state dump read them.

#include <cstdint>
#include <string_view>

#include "platform/d3d/D3D9.h"

// Nameable render states with the value the default set holds for them (floats as their bit patterns).
// clang-format off
#define SKERROW_RENDER_STATE_NAMES(X)            \
    X(D3DRS_ZENABLE, 1)                          \
    X(D3DRS_FILLMODE, 3)                         \
    X(D3DRS_ZWRITEENABLE, 1)                     \
    X(D3DRS_ALPHATESTENABLE, 0)                  \
    X(D3DRS_LASTPIXEL, 1)                        \
    X(D3DRS_SRCBLEND, 5)                         \
    X(D3DRS_DESTBLEND, 6)                        \
    X(D3DRS_CULLMODE, 2)                         \
    X(D3DRS_ZFUNC, 4)                            \
    X(D3DRS_ALPHAREF, 5)                         \
    X(D3DRS_ALPHAFUNC, 5)                        \
    X(D3DRS_ALPHABLENDENABLE, 0)                 \
    X(D3DRS_STENCILENABLE, 0)                    \
    X(D3DRS_STENCILFAIL, 1)                      \
    X(D3DRS_STENCILZFAIL, 1)                     \
    X(D3DRS_STENCILPASS, 1)                      \
    X(D3DRS_STENCILFUNC, 8)                      \
    X(D3DRS_STENCILREF, 0)                       \
    X(D3DRS_STENCILMASK, 0xFFFFFFFFu)            \
    X(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu)       \
    X(D3DRS_WRAP0, 0)                            \
    X(D3DRS_WRAP1, 0)                            \
    X(D3DRS_WRAP2, 0)                            \
    X(D3DRS_WRAP3, 0)                            \
    X(D3DRS_WRAP4, 0)                            \
    X(D3DRS_WRAP5, 0)                            \
    X(D3DRS_WRAP6, 0)                            \
    X(D3DRS_WRAP7, 0)                            \
    X(D3DRS_WRAP8, 0)                            \
    X(D3DRS_WRAP9, 0)                            \
    X(D3DRS_WRAP10, 0)                           \
    X(D3DRS_WRAP11, 0)                           \
    X(D3DRS_WRAP12, 0)                           \
    X(D3DRS_WRAP13, 0)                           \
    X(D3DRS_WRAP14, 0)                           \
    X(D3DRS_WRAP15, 0)                           \
    X(D3DRS_CLIPPLANEENABLE, 0)                  \
    X(D3DRS_POINTSIZE, 0x3F800000u)              \
    X(D3DRS_POINTSIZE_MIN, 0x3F800000u)          \
    X(D3DRS_POINTSPRITEENABLE, 0)                \
    X(D3DRS_MULTISAMPLEANTIALIAS, 1)             \
    X(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu)        \
    X(D3DRS_POINTSIZE_MAX, 0x46000000u)          \
    X(D3DRS_COLORWRITEENABLE, 0xF)               \
    X(D3DRS_BLENDOP, 1)                          \
    X(D3DRS_SCISSORTESTENABLE, 0)                \
    X(D3DRS_SLOPESCALEDEPTHBIAS, 0)              \
    X(D3DRS_MINTESSELLATIONLEVEL, 0x3F800000u)   \
    X(D3DRS_MAXTESSELLATIONLEVEL, 0x3F800000u)   \
    X(D3DRS_TWOSIDEDSTENCILMODE, 0)              \
    X(D3DRS_CCW_STENCILFAIL, 1)                  \
    X(D3DRS_CCW_STENCILZFAIL, 1)                 \
    X(D3DRS_CCW_STENCILPASS, 1)                  \
    X(D3DRS_CCW_STENCILFUNC, 8)                  \
    X(D3DRS_COLORWRITEENABLE1, 0xF)              \
    X(D3DRS_COLORWRITEENABLE2, 0xF)              \
    X(D3DRS_COLORWRITEENABLE3, 0xF)              \
    X(D3DRS_BLENDFACTOR, 0xFFFFFFFFu)            \
    X(D3DRS_DEPTHBIAS, 0)                        \
    X(D3DRS_SEPARATEALPHABLENDENABLE, 0)         \
    X(D3DRS_SRCBLENDALPHA, 2)                    \
    X(D3DRS_DESTBLENDALPHA, 1)                   \
    X(D3DRS_BLENDOPALPHA, 1)
// clang-format on

// clang-format off
#define SKERROW_TEXTURE_STAGE_STATE_NAMES(X) \
    X(D3DTSS_COLOROP)                        \
    X(D3DTSS_COLORARG1)                      \
    X(D3DTSS_COLORARG2)                      \
    X(D3DTSS_ALPHAOP)                        \
    X(D3DTSS_ALPHAARG1)                      \
    X(D3DTSS_ALPHAARG2)                      \
    X(D3DTSS_BUMPENVMAT00)                   \
    X(D3DTSS_BUMPENVMAT01)                   \
    X(D3DTSS_BUMPENVMAT10)                   \
    X(D3DTSS_BUMPENVMAT11)                   \
    X(D3DTSS_TEXCOORDINDEX)                  \
    X(D3DTSS_BUMPENVLSCALE)                  \
    X(D3DTSS_BUMPENVLOFFSET)                 \
    X(D3DTSS_TEXTURETRANSFORMFLAGS)          \
    X(D3DTSS_COLORARG0)                      \
    X(D3DTSS_ALPHAARG0)                      \
    X(D3DTSS_RESULTARG)                      \
    X(D3DTSS_CONSTANT)
// clang-format on

// clang-format off
#define SKERROW_SAMPLER_STATE_NAMES(X) \
    X(D3DSAMP_ADDRESSU)                \
    X(D3DSAMP_ADDRESSV)                \
    X(D3DSAMP_ADDRESSW)                \
    X(D3DSAMP_BORDERCOLOR)             \
    X(D3DSAMP_MAGFILTER)               \
    X(D3DSAMP_MINFILTER)               \
    X(D3DSAMP_MIPFILTER)               \
    X(D3DSAMP_MIPMAPLODBIAS)           \
    X(D3DSAMP_MAXMIPLEVEL)             \
    X(D3DSAMP_MAXANISOTROPY)
// clang-format on

// The 26 texture operations, in the order the configuration lookup tries them.
// clang-format off
#define SKERROW_TEXTURE_OP_NAMES(X)  \
    X(D3DTOP_DISABLE)                \
    X(D3DTOP_SELECTARG1)             \
    X(D3DTOP_SELECTARG2)             \
    X(D3DTOP_MODULATE)               \
    X(D3DTOP_MODULATE2X)             \
    X(D3DTOP_MODULATE4X)             \
    X(D3DTOP_ADD)                    \
    X(D3DTOP_ADDSIGNED)              \
    X(D3DTOP_ADDSIGNED2X)            \
    X(D3DTOP_SUBTRACT)               \
    X(D3DTOP_ADDSMOOTH)              \
    X(D3DTOP_BLENDDIFFUSEALPHA)      \
    X(D3DTOP_BLENDTEXTUREALPHA)      \
    X(D3DTOP_BLENDFACTORALPHA)       \
    X(D3DTOP_BLENDTEXTUREALPHAPM)    \
    X(D3DTOP_BLENDCURRENTALPHA)      \
    X(D3DTOP_PREMODULATE)            \
    X(D3DTOP_MODULATEALPHA_ADDCOLOR) \
    X(D3DTOP_MODULATECOLOR_ADDALPHA) \
    X(D3DTOP_MODULATEINVALPHA_ADDCOLOR) \
    X(D3DTOP_MODULATEINVCOLOR_ADDALPHA) \
    X(D3DTOP_BUMPENVMAP)             \
    X(D3DTOP_BUMPENVMAPLUMINANCE)    \
    X(D3DTOP_DOTPRODUCT3)            \
    X(D3DTOP_MULTIPLYADD)            \
    X(D3DTOP_LERP)
// clang-format on

// The values a state line may name (besides the texture operations): name, value.
// clang-format off
#define SKERROW_STATE_VALUE_NAMES(X)                                                                      \
    X(D3DBLEND_ZERO, 1) X(D3DBLEND_ONE, 2) X(D3DBLEND_SRCCOLOR, 3) X(D3DBLEND_INVSRCCOLOR, 4)             \
    X(D3DBLEND_SRCALPHA, 5) X(D3DBLEND_INVSRCALPHA, 6) X(D3DBLEND_DESTALPHA, 7)                           \
    X(D3DBLEND_INVDESTALPHA, 8) X(D3DBLEND_DESTCOLOR, 9) X(D3DBLEND_INVDESTCOLOR, 10)                     \
    X(D3DBLEND_SRCALPHASAT, 11) X(D3DBLEND_BLENDFACTOR, 14) X(D3DBLEND_INVBLENDFACTOR, 15)                \
    X(D3DBLENDOP_ADD, 1) X(D3DBLENDOP_SUBTRACT, 2) X(D3DBLENDOP_REVSUBTRACT, 3) X(D3DBLENDOP_MIN, 4)      \
    X(D3DBLENDOP_MAX, 5)                                                                                  \
    X(D3DCMP_NEVER, 1) X(D3DCMP_LESS, 2) X(D3DCMP_EQUAL, 3) X(D3DCMP_LESSEQUAL, 4) X(D3DCMP_GREATER, 5)   \
    X(D3DCMP_NOTEQUAL, 6) X(D3DCMP_GREATEREQUAL, 7) X(D3DCMP_ALWAYS, 8)                                   \
    X(D3DCULL_NONE, 1) X(D3DCULL_CW, 2) X(D3DCULL_CCW, 3)                                                 \
    X(D3DZB_FALSE, 0) X(D3DZB_TRUE, 1)                                                                    \
    X(D3DTA_SELECTMASK, 0xF) X(D3DTA_DIFFUSE, 0) X(D3DTA_CURRENT, 1) X(D3DTA_TEXTURE, 2)                  \
    X(D3DTA_TFACTOR, 3) X(D3DTA_SPECULAR, 4) X(D3DTA_TEMP, 5) X(D3DTA_CONSTANT, 6)                        \
    X(D3DTA_COMPLEMENT, 0x10) X(D3DTA_ALPHAREPLICATE, 0x20)                                               \
    X(D3DTADDRESS_WRAP, 1) X(D3DTADDRESS_MIRROR, 2) X(D3DTADDRESS_CLAMP, 3) X(D3DTADDRESS_BORDER, 4)      \
    X(D3DTADDRESS_MIRRORONCE, 5)                                                                          \
    X(D3DTEXF_NONE, 0) X(D3DTEXF_POINT, 1) X(D3DTEXF_LINEAR, 2) X(D3DTEXF_ANISOTROPIC, 3)                 \
    X(D3DFILL_WIREFRAME, 2) X(D3DFILL_SOLID, 3)
// clang-format on
// Followed by the plain words "TRUE" 1, "FALSE" 0 and "NULL" 0.

// The texture arguments of the configuration lookup, in its order.
// clang-format off
#define SKERROW_CONFIG_TEXTURE_ARG_NAMES(X)                                                             \
    X(D3DTA_DIFFUSE, 0) X(D3DTA_CURRENT, 1) X(D3DTA_TEXTURE, 2) X(D3DTA_TFACTOR, 3) X(D3DTA_SPECULAR, 4) \
    X(D3DTA_TEMP, 5) X(D3DTA_COMPLEMENT, 0x10) X(D3DTA_ALPHAREPLICATE, 0x20)
// clang-format on

// Export properties and map channels of material configurations.
// clang-format off
#define SKERROW_CONFIG_PROPERTY_NAMES(X)                                                       \
    X("WIRE", 1) X("2-SIDED", 2) X("SPECULAR", 3) X("FACETED", 4) X("FACEMAP", 5) X("UNLIT", 6) \
    X("ALPHAX", 7) X("ADDITIVEX", 8) X("SUBTRACTIVEX", 9)
// clang-format on
// clang-format off
#define SKERROW_CONFIG_MAP_NAMES(X)                                                                  \
    X("AMBIENT", 0) X("DIFFUSE", 1) X("SPECULAR", 2) X("GLOSSINESS", 3) X("SPECULAR LEVEL", 4)        \
    X("SELF-ILLUMINATION", 5) X("FILTER COLOR", 7) X("BUMP", 8) X("REFLECTION", 9) X("REFRACTION", 10) \
    X("DISPLACEMENT", 11)
// clang-format on

inline constexpr std::uint32_t kUnknownState = 0x7FFFFFFF;

// Render, texture-stage and sampler state by name; kUnknownState when the text names none.
std::uint32_t GetRenderStateByName(std::string_view text);
std::uint32_t GetTextureStageStateByName(std::string_view text);
std::uint32_t GetSamplerStateByName(std::string_view text);
// A value name (or a texture operation); -1 when unknown.
std::int32_t GetStateValueByName(std::string_view text);
// The combined lookup of material configuration files: render states, texture operations, texture
// stage states, texture arguments, properties, map channels, then a decimal number (non-zero), 0 for
// text starting with the digit 0, else -1.
std::int32_t GetConfigValueByName(std::string_view text);

// The default states that leaving a material script restores.
class CRenderStateSet {
public:
    static constexpr std::uint32_t kRenderStates = 1000;
    static constexpr std::uint32_t kSamplers = 16;
    static constexpr std::uint32_t kSamplerStates = 14;
    static constexpr std::uint32_t kStages = 8;
    static constexpr std::uint32_t kStageStates = 33;

    CRenderStateSet() { SetDefaults(); }
    void SetDefaults();

    std::uint32_t renderStates[kRenderStates];
    std::uint32_t samplerStates[kSamplers][kSamplerStates];
    std::uint32_t stageStates[kStages][kStageStates];
};

// Reads the device's nameable render states and sampler states 1..10 of the 16 samplers and writes them
// as C source to the debug log (a developer tool).
void DumpDeviceStates(IDirect3DDevice9* device);
// Writes each nameable render state's current device value to the debug log, one line "NAME = 0xVALUE"
// per state in the table's order (a developer tool).
void PrintDeviceRenderStates(IDirect3DDevice9* device);
