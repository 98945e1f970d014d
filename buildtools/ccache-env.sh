# Sourced by run.sh and test.sh after $root is set: compiles through ccache when it
# is installed. Paths are hashed relative to the checkout, so a clone in another
# folder reuses the objects an earlier clone compiled.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
fi
