# Every library the program uses comes from the system. Each is exposed as an
# imported target in the dep:: namespace so that layers link what they use.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Boost 1.74 REQUIRED COMPONENTS system thread filesystem date_time)
add_library(dep::Boost INTERFACE IMPORTED)
target_link_libraries(dep::Boost INTERFACE Boost::headers Boost::system Boost::thread
                      Boost::filesystem Boost::date_time)
target_compile_definitions(dep::Boost INTERFACE BOOST_ASIO_NO_DEPRECATED)

function(kestrune_pkg name module)
  pkg_check_modules(PC_${name} REQUIRED IMPORTED_TARGET ${module})
  add_library(dep::${name} INTERFACE IMPORTED)
  target_link_libraries(dep::${name} INTERFACE PkgConfig::PC_${name})
endfunction()

kestrune_pkg(LuaJIT luajit)
kestrune_pkg(PhysFS physfs)
kestrune_pkg(Ogg ogg)
kestrune_pkg(Vorbis vorbis)
kestrune_pkg(VorbisFile vorbisfile)
kestrune_pkg(OpenAL openal)
kestrune_pkg(TinyXML tinyxml)
kestrune_pkg(EGL egl)
kestrune_pkg(GLES2 glesv2)

find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(CURL REQUIRED)
find_package(GLEW REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(X11 REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)

add_library(dep::FreeType ALIAS Freetype::Freetype)
add_library(dep::ZLIB ALIAS ZLIB::ZLIB)
add_library(dep::LZMA ALIAS LibLZMA::LibLZMA)
add_library(dep::Crypto ALIAS OpenSSL::Crypto)
add_library(dep::CURL ALIAS CURL::libcurl)
if(KESTRUNE_GLES)
  # No extension loader: OpenGL ES 2 entry points are linked directly.
  add_library(dep::GLEW INTERFACE IMPORTED)
else()
  add_library(dep::GLEW ALIAS GLEW::GLEW)
endif()
add_library(dep::JSON ALIAS nlohmann_json::nlohmann_json)
add_library(dep::X11 ALIAS X11::X11)
add_library(dep::GL INTERFACE IMPORTED)
if(KESTRUNE_GLES)
  target_link_libraries(dep::GL INTERFACE dep::EGL dep::GLES2)
else()
  target_link_libraries(dep::GL INTERFACE OpenGL::OpenGL OpenGL::GLX)
endif()

# Lua 5.2's bit32 library for the 5.1 interface (Debian's lua-bit32); linked
# after LuaJIT so that the interface functions it also carries resolve to LuaJIT's.
find_library(BIT32_LIBRARY NAMES lua5.1-bit32 REQUIRED)
add_library(dep::Bit32 INTERFACE IMPORTED)
target_link_libraries(dep::Bit32 INTERFACE ${BIT32_LIBRARY})
