# The boxes of an Xvfb screen file (-fbdir) that show one colour only: a screen too large for an
# X client's screenshot is read from the server's own file. Usage: screen_file.py FILE OUT-PREFIX
# WxH+X+Y...; prints the flat boxes (their geometry), writes each box as OUT-PREFIX-N.ppm.
import struct
import sys


def main():
    path, prefix, boxes = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(path, 'rb') as f:
        header = struct.unpack('>25I', f.read(100))
        # XWD: header size, ..., bits per pixel at 11, bytes per line at 12, colour count at 19.
        start, bits, line, colours = header[0], header[11], header[12], header[19]
        if bits != 32:
            sys.exit(f'{path}: {bits} bits a pixel, not 32')
        flat = []
        for n, box in enumerate(boxes):
            size, x, y = box.split('+')
            w, h = map(int, size.split('x'))
            x, y = int(x), int(y)
            seen = set()
            rows = []
            for row in range(y, y + h):
                f.seek(start + colours * 12 + row * line + x * 4)
                pixels = f.read(w * 4)
                seen.update(pixels[i:i + 3] for i in range(0, len(pixels), 4))
                # B, G, R, X in the file; R, G, B in the picture.
                rgb = bytearray(w * 3)
                rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
                rows.append(bytes(rgb))
            with open(f'{prefix}-{n}.ppm', 'wb') as out:
                out.write(b'P6 %d %d 255\n' % (w, h))
                out.writelines(rows)
            if len(seen) <= 1:
                flat.append(box)
    print(' '.join(flat))


main()
