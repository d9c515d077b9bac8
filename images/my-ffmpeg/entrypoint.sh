#!/bin/sh
# Runs the program named by the first argument, ffmpeg or ffprobe, with the
# remaining arguments. Anything else is refused.
case "${1-}" in
  ffmpeg | ffprobe)
    program=$1
    shift
    exec "/usr/bin/$program" "$@"
    ;;
  "")
    echo "my-ffmpeg: name the program to run: ffmpeg or ffprobe" >&2
    exit 2
    ;;
  *)
    echo "my-ffmpeg: '$1' is not a program of this image; use ffmpeg or ffprobe" >&2
    exit 2
    ;;
esac
