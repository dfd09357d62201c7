# Shared by vellumar.sh and test.sh: the Debian packages Vellumar needs and
# the build itself. Every dependency is listed here, so a fresh machine gets it.

VELLUMAR_BUILD_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libsqlite3-dev libsodium-dev libdcmtk-dev
  fonts-liberation2
  qt6-multimedia-dev qt6-image-formats-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good libxcb1-dev
  libhunspell-dev hunspell-pt-br
  libssl-dev libp11-kit-dev libnss3-tools
  libcups2-dev
  libcurl4-openssl-dev
)
VELLUMAR_TEST_PACKAGES=(
  postgresql postgresql-client libbenchmark-dev xauth dcmtk
  libturbojpeg0-dev
  poppler-utils openssl
  softhsm2 opensc
  zbar-tools
  python3-aiosmtpd
  # A private scheduler with the socket backend for the printing tests.
  cups-daemon cups-client cups
  # The package check validates the desktop entry.
  desktop-file-utils
)

# Installs the packages of the given names that are not installed yet.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds into $1 with build type $2; extra CMake options follow.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the parallel jobs (all cores otherwise).
vellumar_build() {
  local dir="$1" type="$2"
  shift 2
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vellumar-ccache}"
  # Hits across checkouts in other folders (CI clones anew each time).
  export CCACHE_BASEDIR="$VELLUMAR_ROOT" CCACHE_NOHASHDIR=true
  cmake -S "$VELLUMAR_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
  cmake --build "$dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}
