'''A small UDisks2 daemon for python3-dbusmock (run with --template <this file>).

The manager object is the object manager. Tests add drives and block devices through
org.freedesktop.UDisks2.Mock on it, mount a filesystem by giving it a mount point, and
choose whether its Unmount fails. Nothing touches a real device: a "mount point" is a
folder the test made. Calls of Unmount, PowerOff and Eject are logged on each object
(org.freedesktop.DBus.Mock.GetMethodCalls).
'''

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MOCK_IFACE = 'org.freedesktop.UDisks2.Mock'
BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'
FILESYSTEM_IFACE = 'org.freedesktop.UDisks2.Filesystem'
LOOP_IFACE = 'org.freedesktop.UDisks2.Loop'
DRIVE_IFACE = 'org.freedesktop.UDisks2.Drive'


def load(mock, _parameters):
    mock.AddProperties(MAIN_IFACE, {'Version': dbus.String('2.9.4')})


def mount_points(point):
    if not point:
        return dbus.Array([], signature='ay')
    return dbus.Array([dbus.ByteArray(point.encode('utf-8') + b'\0')], signature='ay')


def unmount(fs, _options):
    error = getattr(fs, 'unmount_error', '')
    if error:
        raise dbus.exceptions.DBusException('Error unmounting: target is busy', name=error)
    fs.UpdateProperties(FILESYSTEM_IFACE, {'MountPoints': mount_points('')})


@dbus.service.method(MOCK_IFACE, in_signature='sa{sv}', out_signature='o')
def AddDrive(_manager, name, properties):
    '''A drive; properties of org.freedesktop.UDisks2.Drive (Ejectable, Removable, Model,
    CanPowerOff, ...) over the defaults of an internal disk.'''
    path = MAIN_OBJ + '/drives/' + name
    props = {
        'Ejectable': dbus.Boolean(False),
        'Removable': dbus.Boolean(False),
        'MediaRemovable': dbus.Boolean(False),
        'CanPowerOff': dbus.Boolean(False),
        'Model': dbus.String(''),
    }
    props.update(properties)
    mockobject.objects[MAIN_OBJ].AddObject(path, DRIVE_IFACE, props, [
        ('PowerOff', 'a{sv}', '', ''),
        ('Eject', 'a{sv}', '', ''),
    ])
    mockobject.objects[MAIN_OBJ].object_manager_emit_added(path)
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='sosbs', out_signature='o')
def AddBlock(_manager, name, drive, label, loop, mount_point):
    '''A block device with a filesystem on the drive ('/' for none), mounted at
    mount_point unless it is empty; a loop device when loop is true.'''
    path = MAIN_OBJ + '/block_devices/' + name
    mockobject.objects[MAIN_OBJ].AddObject(path, BLOCK_IFACE, {
        'Device': dbus.ByteArray(b'/dev/' + name.encode('utf-8') + b'\0'),
        'Drive': dbus.ObjectPath(drive),
        'IdLabel': dbus.String(label),
        'HintIgnore': dbus.Boolean(False),
        'HintSystem': dbus.Boolean(False),
    }, [])
    block = mockobject.objects[path]
    block.AddProperties(FILESYSTEM_IFACE, {'MountPoints': mount_points(mount_point)})
    block.AddMethods(FILESYSTEM_IFACE, [('Unmount', 'a{sv}', '', unmount)])
    if loop:
        block.AddProperties(LOOP_IFACE, {'BackingFile': dbus.ByteArray(b'/tmp/image.iso\0')})
    mockobject.objects[MAIN_OBJ].object_manager_emit_added(path)
    return dbus.ObjectPath(path)


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='')
def SetMountPoint(_manager, block, mount_point):
    '''Mounts the block's filesystem at the folder, or unmounts it for an empty one.'''
    mockobject.objects[block].UpdateProperties(FILESYSTEM_IFACE, {'MountPoints': mount_points(mount_point)})


@dbus.service.method(MOCK_IFACE, in_signature='os', out_signature='')
def SetUnmountError(_manager, block, error):
    '''The D-Bus error Unmount of the block answers with; empty: it succeeds.'''
    mockobject.objects[block].unmount_error = error



@dbus.service.method(MOCK_IFACE, in_signature='oay', out_signature='', byte_arrays=True)
def SetMountPointBytes(_manager, block, point):
    '''Mounts the block's filesystem at a folder named by any bytes (not only UTF-8).'''
    mockobject.objects[block].UpdateProperties(FILESYSTEM_IFACE, {
        'MountPoints': dbus.Array([dbus.ByteArray(bytes(point) + b'\0')], signature='ay')})


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def RemoveBlock(_manager, block):
    '''The block device goes away as it is, mounted or not, as when a stick is pulled out.'''
    mockobject.objects[MAIN_OBJ].object_manager_emit_removed(block)
    mockobject.objects[MAIN_OBJ].RemoveObject(block)
