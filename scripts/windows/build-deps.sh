#!/usr/bin/env bash
# Cross-builds the libraries the Windows program links with, as static
# libraries, from Debian's own source packages (Debian's patches applied).
# Prints the folder they were installed into.
#
# The folder is kept in a cache outside the clone, named after the content of
# this script and of every file it uses, so a later run with the same files
# reuses it and any change to them builds afresh.
set -euo pipefail
shopt -s inherit_errexit

here=$(cd "$(dirname "$0")" && pwd)
cache=${QUARBO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/convertitore-quarbo-windows}
jobs=${QUARBO_JOBS:-$(nproc)}
host=x86_64-w64-mingw32

key=$(cat "$here/build-deps.sh" "$here/mingw-w64-x86_64.cmake" \
          "$here/freeimage/CMakeLists.txt" "$here/freeimage/AbsentCodecs.cpp" \
      | sha256sum | cut -c1-16)
prefix=$cache/deps-$key
work=$cache/work-$key
sources=$cache/sources

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

# Source packages, fetched from the Debian archive this machine already uses.
packages=(zlib libpng1.6 libjpeg-turbo libwebp tiff imath libraw freeimage
          libogg libvorbis flac opus mpg123 lame libsndfile wxwidgets3.2
          libde265 dav1d libheif lcms2 libsamplerate ffmpeg highway brotli jpeg-xl taglib)

log() { echo "== $*" >&2; }

newest_dsc() {
    find "$sources" -maxdepth 1 -name "$1_*.dsc" | sort -V | tail -n1
}

fetch_sources() {
    local apt=$cache/apt
    [ -f "$sources/.fetched-$key" ] && return
    mkdir -p "$apt/sources.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$sources"
    local suites
    suites=$(awk '/^Types:/ { deb = ($2 == "deb") }
                  deb && /^Suites:/ && /bookworm( |$)/ { sub(/^Suites: */, ""); print; exit }' \
             /etc/apt/sources.list.d/debian.sources)
    local uri
    uri=$(awk '/^Types:/ { deb = ($2 == "deb") }
               deb && /^URIs:/ { u = $2 }
               deb && /^Suites:/ && /bookworm( |$)/ { print u; exit }' \
          /etc/apt/sources.list.d/debian.sources)
    cat > "$apt/sources.d/debian-src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: $suites
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    local options=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources.d"
                   -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
                   -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq)
    log "fetching Debian source packages"
    apt-get "${options[@]}" update
    # Detached signatures of upstream tarballs are not always on the mirror;
    # the .dsc's checksums are verified below, so their absence is harmless.
    (cd "$sources" && apt-get "${options[@]}" source --download-only "${packages[@]}") || true
    local package dsc
    for package in "${packages[@]}"; do
        dsc=$(newest_dsc "$package")
        [ -n "$dsc" ] || { echo "missing source package $package" >&2; exit 1; }
    done
    touch "$sources/.fetched-$key"
}

# Unpacks a "3.0 (quilt)" source package and applies Debian's patches, like
# dpkg-source -x, after checking the files against the .dsc's checksums.
unpack() {
    local package=$1 dest=$work/src/$1
    local dsc
    dsc=$(newest_dsc "$package")
    rm -rf "$dest" && mkdir -p "$dest"
    local sum file
    while read -r sum _ file; do
        [ -f "$sources/$file" ] || { [[ $file == *.asc ]] && continue; echo "missing $file" >&2; exit 1; }
        echo "$sum  $sources/$file" | sha256sum --quiet -c -
        case $file in
            *.asc) ;;
            *.orig.tar.*) tar -xf "$sources/$file" -C "$dest" --strip-components=1 ;;
            *.debian.tar.*) tar -xf "$sources/$file" -C "$dest" ;;
        esac
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")
    if [ -f "$dest/debian/patches/series" ]; then
        local line
        while read -r -a line; do
            [ ${#line[@]} -eq 0 ] || [[ ${line[0]} == \#* ]] && continue
            patch -d "$dest" -s -p1 "${line[@]:1}" < "$dest/debian/patches/${line[0]}"
        done < "$dest/debian/patches/series"
    fi
    echo "$dest"
}

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=
export CCACHE_BASEDIR=$work
cc="ccache $host-gcc-posix"
cxx="ccache $host-g++-posix"
autotools_env=(CC="$cc" CXX="$cxx" AR="$host-ar" RANLIB="$host-ranlib" RC="$host-windres"
               CPPFLAGS="-I$prefix/include" CFLAGS="-O2" CXXFLAGS="-O2" LDFLAGS="-L$prefix/lib"
               PKG_CONFIG="pkg-config --static")

run_configure() {
    local dir=$1; shift
    (cd "$dir" && env "${autotools_env[@]}" ./configure --host="$host" --prefix="$prefix" \
        --disable-shared --disable-dependency-tracking "$@" >configure.log 2>&1) \
        || { tail -n 40 "$dir/configure.log" "$dir/config.log" >&2; exit 1; }
}

run_make() {
    local dir=$1; shift
    make -C "$dir" -j"$jobs" "$@" >>"$dir/make.log" 2>&1 || { tail -n 40 "$dir/make.log" >&2; exit 1; }
}

configure_make() {
    local dir=$1; shift
    run_configure "$dir" "$@"
    run_make "$dir"
    run_make "$dir" install
}

cmake_build() {
    local dir=$1 build
    build=$work/build/$(basename "$1")
    shift
    mkdir -p "$build"
    cmake -S "$dir" -B "$build" -G Ninja --toolchain "$here/mingw-w64-x86_64.cmake" \
        -DQUARBO_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DCMAKE_C_FLAGS="-I$prefix/include" -DCMAKE_CXX_FLAGS="-I$prefix/include" \
        "$@" >"$build/configure.log" 2>&1 || { tail -n 40 "$build/configure.log" >&2; exit 1; }
    cmake --build "$build" --parallel "$jobs" >"$build/make.log" 2>&1 \
        || { tail -n 40 "$build/make.log" >&2; exit 1; }
    cmake --install "$build" >"$build/install.log" 2>&1 \
        || { tail -n 40 "$build/install.log" >&2; exit 1; }
}

build_zlib() {
    # Debian's zlib source has no Windows makefile; the library is its C files.
    local dir; dir=$(unpack zlib)
    local file objects=()
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
                inflate inftrees trees uncompr zutil; do
        $cc -O2 -c "$dir/$file.c" -o "$dir/$file.o"
        objects+=("$dir/$file.o")
    done
    rm -f "$dir/libz.a" && $host-ar rcs "$dir/libz.a" "${objects[@]}"
    install -Dm644 "$dir/libz.a" "$prefix/lib/libz.a"
    install -Dm644 -t "$prefix/include" "$dir/zlib.h" "$dir/zconf.h"
    local version; version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$dir/zlib.h")
    mkdir -p "$prefix/lib/pkgconfig"
    # shellcheck disable=SC2016 # ${prefix} is pkg-config's variable, not ours
    printf 'prefix=%s\nName: zlib\nDescription: zlib compression library\nVersion: %s\nLibs: -L${prefix}/lib -lz\nCflags: -I${prefix}/include\n' \
        "$prefix" "$version" > "$prefix/lib/pkgconfig/zlib.pc"
}

build_libpng() {
    local dir; dir=$(unpack libpng1.6)
    configure_make "$dir" --disable-tests --disable-tools
}

build_libjpeg() {
    local dir; dir=$(unpack libjpeg-turbo)
    cmake_build "$dir" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
}

build_libwebp() {
    local tool tools=()
    for tool in ANIM_UTILS CWEBP DWEBP GIF2WEBP IMG2WEBP VWEBP WEBPINFO WEBPMUX EXTRAS; do
        tools+=("-DWEBP_BUILD_$tool=OFF")
    done
    local dir; dir=$(unpack libwebp)
    cmake_build "$dir" "${tools[@]}"
}

build_tiff() {
    local dir; dir=$(unpack tiff)
    cmake_build "$dir" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
        -Dtiff-docs=OFF -Dcxx=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Djbig=OFF -Dlerc=OFF \
        -Dlibdeflate=OFF -Dsphinx=OFF -Dtiff-opengl=OFF
}

build_imath() {
    local dir; dir=$(unpack imath)
    cmake_build "$dir" -DBUILD_TESTING=OFF -DPYTHON=OFF -DIMATH_INSTALL_PKG_CONFIG=ON
}

# LibRaw's source has no build for a cross-compiler beyond its own MinGW
# makefile, whose list of objects this follows; without threads (FreeImage
# develops one picture at a time) or the optional codecs.
build_libraw() {
    local dir; dir=$(unpack libraw)
    local compiler objects object sources=()
    read -r -a compiler <<<"$cxx"
    mapfile -t objects < <(sed -n '/^LIB_OBJECTS=/,/^$/p' "$dir/Makefile.mingw" | grep -o 'object/[a-z0-9_]*\.o')
    for object in "${objects[@]}"; do
        sources+=("$(find "$dir/src" -name "$(basename "$object" .o).cpp")")
    done
    # One compiler a core, each object beside its source.
    printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} "${compiler[@]}" -O2 -w -DLIBRAW_NOTHREADS \
        -DLIBRAW_NODLL -I"$dir" -c {} -o {}.o
    rm -f "$dir/libraw.a" && $host-ar rcs "$dir/libraw.a" "${sources[@]/%/.o}"
    install -Dm644 "$dir/libraw.a" "$prefix/lib/libraw.a"
    install -Dm644 -t "$prefix/include/libraw" "$dir"/libraw/*.h
    local version
    version=$(head -n1 "$dir/debian/changelog" | sed 's/.*(\([0-9.]*\).*/\1/')
    # shellcheck disable=SC2016 # ${prefix} is pkg-config's variable, not ours
    printf 'prefix=%s\nName: libraw\nDescription: camera RAW decoder\nVersion: %s\nLibs: -L${prefix}/lib -lraw -lws2_32\nCflags: -I${prefix}/include -DLIBRAW_NOTHREADS -DLIBRAW_NODLL\n' \
        "$prefix" "$version" > "$prefix/lib/pkgconfig/libraw.pc"
}

build_freeimage() {
    local dir; dir=$(unpack freeimage)
    cmake_build "$here/freeimage" -DFREEIMAGE_SOURCE="$dir"
}

build_ogg() {
    local dir; dir=$(unpack libogg)
    configure_make "$dir"
}

build_vorbis() {
    local dir; dir=$(unpack libvorbis)
    configure_make "$dir" --disable-docs --disable-examples --disable-oggtest
}

build_flac() {
    local dir; dir=$(unpack flac)
    cmake_build "$dir" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF -DWITH_OGG=ON
}

build_opus() {
    local dir; dir=$(unpack opus)
    configure_make "$dir" --disable-doc --disable-extra-programs
}

build_mpg123() {
    local dir; dir=$(unpack mpg123)
    configure_make "$dir" --with-cpu=x86-64 --with-audio=dummy --disable-modules
}

build_lame() {
    local dir; dir=$(unpack lame)
    configure_make "$dir" --disable-frontend --disable-decoder --disable-gtktest
}

build_sndfile() {
    local dir; dir=$(unpack libsndfile)
    cmake_build "$dir" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF \
        -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DENABLE_PACKAGE_CONFIG=ON \
        -DINSTALL_PKGCONFIG_MODULE=ON -DCMAKE_C_FLAGS="-I$prefix/include -DFLAC__NO_DLL"
}

build_lcms2() {
    local dir; dir=$(unpack lcms2)
    run_configure "$dir" --without-jpeg --without-tiff
    # The library, its headers and lcms2.pc; not the command-line utilities.
    run_make "$dir/src" install
    run_make "$dir/include" install
    run_make "$dir" install-pkgconfigDATA
}

build_samplerate() {
    local dir; dir=$(unpack libsamplerate)
    cmake_build "$dir" -DBUILD_TESTING=OFF -DLIBSAMPLERATE_EXAMPLES=OFF
}

build_taglib() {
    local dir; dir=$(unpack taglib)
    # Debian's patch points TagLib at its packaged UTF-8 headers, which the
    # source package also carries: they go where the patched include looks.
    mkdir -p "$dir/3rdparty/include"
    cp -r "$dir/3rdparty/utf8-cpp" "$dir/3rdparty/include/utf8"
    cmake_build "$dir" -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF -DWITH_ZLIB=ON \
        -DCMAKE_CXX_FLAGS="-I$prefix/include -I$dir/3rdparty/include"
    # Without this its headers mark every class as imported from a DLL.
    static_cflags taglib TAGLIB_STATIC
}

# The headers of libde265 and libheif mark their functions as imported from a
# DLL unless told the library is static: every consumer is told through Cflags.
static_cflags() {
    sed -i "s/^Cflags: .*/& -D$2/" "$prefix/lib/pkgconfig/$1.pc"
}

build_libde265() {
    local dir; dir=$(unpack libde265)
    cmake_build "$dir" -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF
    static_cflags libde265 LIBDE265_STATIC_BUILD
    # Its CMake build leaves the version out of libde265.pc.
    local version
    version=$(sed -n 's/^#define LIBDE265_VERSION "\(.*\)"/\1/p' "$prefix/include/libde265/de265-version.h")
    sed -i "s/^Version: *$/Version: $version/" "$prefix/lib/pkgconfig/libde265.pc"
}

build_dav1d() {
    local dir; dir=$(unpack dav1d)
    local build=$work/build/dav1d
    mkdir -p "$build"
    printf '%s\n' "[binaries]" "c = ['ccache', '$host-gcc-posix']" "ar = '$host-ar'" \
        "strip = '$host-strip'" "windres = '$host-windres'" "pkgconfig = 'pkg-config'" \
        "[host_machine]" "system = 'windows'" "cpu_family = 'x86_64'" "cpu = 'x86_64'" \
        "endian = 'little'" > "$build/cross.ini"
    meson setup "$build" "$dir" --cross-file "$build/cross.ini" --prefix="$prefix" --libdir=lib \
        --buildtype=release --default-library=static -Denable_tools=false \
        -Denable_tests=false -Denable_examples=false -Dxxhash_muxer=disabled \
        >"$build/configure.log" 2>&1 || { tail -n 40 "$build/configure.log" >&2; exit 1; }
    ninja -C "$build" -j"$jobs" install >"$build/make.log" 2>&1 \
        || { tail -n 40 "$build/make.log" >&2; exit 1; }
}

# Only the decoders, built in: HEIC through libde265, AVIF through dav1d.
build_libheif() {
    local dir; dir=$(unpack libheif)
    cmake_build "$dir" -DWITH_EXAMPLES=OFF -DENABLE_PLUGIN_LOADING=OFF -DBUILD_TESTING=OFF \
        -DWITH_LIBDE265=ON -DWITH_LIBDE265_PLUGIN=OFF -DWITH_DAV1D=ON -DWITH_DAV1D_PLUGIN=OFF \
        -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF -DWITH_AOM_ENCODER=OFF -DWITH_SvtEnc=OFF \
        -DWITH_RAV1E=OFF
    grep -q '^Requires.private: libde265 dav1d$' "$prefix/lib/pkgconfig/libheif.pc" \
        || { echo "libheif was built without its decoders" >&2; exit 1; }
    static_cflags libheif LIBHEIF_STATIC_BUILD
}

# The audio files libsndfile does not read: AAC and ALAC in MP4/M4A, WMA in
# ASF, AAC in ADTS, Opus in MP4 or WebM/Matroska; and Ogg Vorbis, which
# FFmpeg's decoder reads faster than libvorbis. Nothing else: no programs,
# devices, filters, network or external libraries beyond zlib (compressed
# headers in MP4 and Matroska). The Opus decoder needs libswresample.
build_ffmpeg() {
    local dir; dir=$(unpack ffmpeg)
    (cd "$dir" && ./configure --prefix="$prefix" --enable-cross-compile --target-os=mingw32 \
        --arch=x86_64 --cross-prefix=$host- --cc="$cc" --cxx="$cxx" \
        --pkg-config=pkg-config --pkg-config-flags=--static \
        --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib" \
        --enable-static --disable-shared --disable-autodetect --disable-everything \
        --disable-programs --disable-doc --disable-debug --disable-network \
        --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
        --enable-zlib --enable-w32threads \
        --enable-demuxer=mov,asf,aac,matroska,ogg --enable-parser=aac,opus \
        --enable-decoder=aac,alac,wmav1,wmav2,wmapro,opus,vorbis >configure.log 2>&1) \
        || { tail -n 40 "$dir/configure.log" "$dir/ffbuild/config.log" >&2; exit 1; }
    run_make "$dir"
    run_make "$dir" install
}

build_highway() {
    local dir; dir=$(unpack highway)
    cmake_build "$dir" -DBUILD_TESTING=OFF -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF \
        -DHWY_ENABLE_CONTRIB=OFF
}

# Brotli's CMake build makes shared and static libraries alike, and names the
# shared ones in its pkg-config files: the static ones take their names.
build_brotli() {
    local dir; dir=$(unpack brotli)
    cmake_build "$dir" -DBROTLI_DISABLE_TESTS=ON
    local lib
    for lib in common dec enc; do
        mv -f "$prefix/lib/libbrotli$lib-static.a" "$prefix/lib/libbrotli$lib.a"
        rm -f "$prefix/lib/libbrotli$lib.dll.a" "$prefix/bin/libbrotli$lib.dll"
    done
}

# JPEG XL's library and its thread pool, with Debian's choices of the
# system's Brotli, Highway and LittleCMS; no tools, viewers or plugins.
build_jxl() {
    local dir; dir=$(unpack jpeg-xl)
    cmake_build "$dir" -DBUILD_TESTING=OFF -DJPEGXL_ENABLE_TOOLS=OFF -DJPEGXL_ENABLE_DEVTOOLS=OFF \
        -DJPEGXL_ENABLE_BENCHMARK=OFF -DJPEGXL_ENABLE_EXAMPLES=OFF -DJPEGXL_ENABLE_JNI=OFF \
        -DJPEGXL_ENABLE_MANPAGES=OFF -DJPEGXL_ENABLE_OPENEXR=OFF -DJPEGXL_ENABLE_PLUGINS=OFF \
        -DJPEGXL_ENABLE_SJPEG=OFF -DJPEGXL_ENABLE_SKCMS=OFF -DJPEGXL_BUNDLE_SKCMS=OFF \
        -DJPEGXL_ENABLE_TCMALLOC=OFF -DJPEGXL_ENABLE_VIEWERS=OFF -DJPEGXL_ENABLE_DOXYGEN=OFF \
        -DJPEGXL_FORCE_SYSTEM_BROTLI=ON -DJPEGXL_FORCE_SYSTEM_HWY=ON -DJPEGXL_FORCE_SYSTEM_LCMS2=ON \
        -DJPEGXL_STATIC=ON
}

build_googletest() {
    mkdir -p "$work/src" && rm -rf "$work/src/googletest" && cp -r /usr/src/googletest "$work/src/"
    cmake_build "$work/src/googletest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}

# Only what the program uses: the core and base libraries with their usual
# controls; no HTML, media, web view, XRC, AUI, STC, rich text, property
# grid, ribbon, OpenGL, network, XML or the debug-report library.
build_wxwidgets() {
    local dir; dir=$(unpack wxwidgets3.2)
    run_configure "$dir" --with-msw --enable-unicode --disable-debug_info \
        --with-zlib=sys --with-libpng=sys --without-libjpeg --without-libtiff \
        --without-liblzma --without-expat --without-regex --without-opengl --without-libcurl \
        --disable-webview --disable-mediactrl --disable-html --disable-htmlhelp --disable-xrc \
        --disable-aui --disable-stc --disable-richtext --disable-propgrid --disable-ribbon \
        --disable-webrequest --disable-sockets --disable-ipc --disable-protocols \
        --disable-url --disable-fs_inet --disable-sound --disable-richtooltip --disable-debugreport
    # The makefile still lists the net, adv (empty since 3.1), qa and xml
    # libraries, which the program does not use: build and install without them.
    local lib skip=()
    for lib in net adv qa xml; do
        skip+=("__${lib}lib___depname=" "__install_${lib}lib___depname=")
    done
    run_make "$dir" "${skip[@]}" install
}

build_steps() {
    local step start
    for step in "$@"; do
        [ -f "$prefix/.done-$step" ] && continue
        log "building $step"
        start=$SECONDS
        "build_$step"
        touch "$prefix/.done-$step"
        log "built $step in $((SECONDS - start)) s"
    done
}

fetch_sources
mkdir -p "$prefix" "$work"
if [ $# -gt 0 ]; then
    build_steps "$@"
    exit 0
fi
# Three lines of steps side by side keep both cores busy through each one's
# configure stage: wxWidgets, the longest; FreeImage, libsndfile and their
# codecs; the worker's other decoders (FFmpeg the largest of them) and TagLib. zlib and
# libpng come first: wxWidgets and FreeImage need both, FFmpeg zlib.
build_steps zlib libpng
pids=()
build_steps wxwidgets &
pids+=($!)
build_steps libjpeg libwebp tiff imath libraw freeimage ogg vorbis flac opus mpg123 lame sndfile googletest &
pids+=($!)
build_steps ffmpeg libde265 dav1d libheif lcms2 samplerate highway brotli jxl taglib &
pids+=($!)
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
done
[ $status -eq 0 ] || exit $status
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
