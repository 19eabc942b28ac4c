#!/usr/bin/env python3
"""The peer of bench_whisper: faster-whisper (PyPI) on the same file with the same model size,
with word times, beam search of 5 as ours, on the cores this process may use. The converted
checkpoint Systran/faster-whisper-<size> is taken from the model hub; where the hub doesn't
serve it, openai/whisper-<size> is converted with CTranslate2's own converter (which needs
transformers and torch) into a folder beside the hub cache, once. Prints the words on one
line and the seconds from the file to the last word (the model loaded) on the next."""
import os
import sys
import time
from pathlib import Path

from faster_whisper import WhisperModel


def model_path(size):
    try:
        from huggingface_hub import snapshot_download

        return snapshot_download(f"Systran/faster-whisper-{size}")
    except Exception as error:  # not served: convert the hub's own checkpoint
        print(f"Systran/faster-whisper-{size}: {error}", file=sys.stderr)
    out = Path(os.environ.get("HF_HOME", Path.home() / ".cache" / "huggingface")) / "ct2" / f"whisper-{size}"
    if not (out / "model.bin").exists():
        from ctranslate2.converters import TransformersConverter

        TransformersConverter(f"openai/whisper-{size}",
                              copy_files=["tokenizer.json", "preprocessor_config.json"]).convert(
            str(out), force=True)
    return str(out)


size, path = sys.argv[1], sys.argv[2]
folder = model_path(size)
model = WhisperModel(folder, device="cpu", compute_type="float32",
                     cpu_threads=len(os.sched_getaffinity(0)))
# Timed from the file to the last word with the model loaded, as the benchmark times ours.
start = time.monotonic()
segments, _ = model.transcribe(path, language="en", beam_size=5, word_timestamps=True)
words = " ".join(word.word.strip() for segment in segments for word in segment.words)
print(words)
print(f"{time.monotonic() - start:.3f}")
